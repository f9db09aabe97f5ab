// The view of a run's text. The text lives in the store's worker (store.js);
// the view holds only the lines on screen, asked for by number. Where the
// view stands is a line number, not a scroll position, so that every line of
// a dump of any length is reached, and the keys move by it: an arrow key one
// line, Page Up and Page Down one screen, Home and End to either end. A
// scroll bar beside the lines stands for the whole text in proportion, for
// the mouse; the wheel moves by lines. A gutter beside the lines numbers
// them, and `place` (where there is one) says the top line's number of all.

export class DumpView {
    // `ask(message)` sends a question to the store; its answer comes back
    // through received().
    /** @param {HTMLElement | null} [place] */
    constructor(view, lines, scrollbar, spacer, ask, place = null) {
        this.view = view;
        this.lines = lines;
        this.place = place;
        // The numbers are the view's own, not the dump's text: a screen
        // reader hears `place`, and a selection leaves them out.
        this.gutter = document.createElement("div");
        this.gutter.id = "gutter";
        this.gutter.setAttribute("aria-hidden", "true");
        view.insertBefore(this.gutter, lines);
        this.scrollbar = scrollbar;
        this.spacer = spacer;
        this.ask = ask;
        this.lineHeight = 16; // as page.css sets it
        // Browsers cap an element's height; the scroll bar's spacer stays
        // below the cap, and a scroll position stands for a line in
        // proportion.
        this.maxHeight = 1000000;
        // The top line shown and the questions asked: reset() sets them.
        /** @type {number} */
        this.top;
        /** @type {number} */
        this.requests;
        this.reset();
        this.settingBar = false;
        this.wheelRest = 0;

        scrollbar.addEventListener("scroll", () => {
            if (this.settingBar) {
                this.settingBar = false;
                return;
            }
            const range = scrollbar.scrollHeight - scrollbar.clientHeight;
            const last = this.lastTop();
            this.moveTo(range > 0 ? Math.round((scrollbar.scrollTop / range) * last) : 0, false);
        });
        view.addEventListener(
            "wheel",
            (event) => {
                if (Math.abs(event.deltaY) < Math.abs(event.deltaX)) return;
                event.preventDefault();
                const perLine = event.deltaMode === 1 ? 1 : event.deltaMode === 2 ? this.rows() : this.lineHeight;
                this.wheelRest += event.deltaY / perLine;
                const step = Math.trunc(this.wheelRest);
                this.wheelRest -= step;
                if (step !== 0) this.moveTo(this.top + step);
            },
            { passive: false },
        );
        view.addEventListener("keydown", (event) => this.key(event));
        new ResizeObserver(() => this.moveTo(this.top)).observe(view);
    }

    reset() {
        this.top = 0;
        this.total = 0;
        this.following = true;
        this.current = -1;
        this.requests = 0;
        this.waiting = false;
        this.again = false;
        this.lines.replaceChildren();
        this.lines.dataset.firstLine = "0";
        this.gutter.textContent = "";
        this.shown = null;
        this.setPlace();
        this.setBar();
    }

    rows() {
        return Math.max(1, Math.floor(this.view.clientHeight / this.lineHeight));
    }

    lastTop() {
        return Math.max(0, this.total - this.rows());
    }

    // More text: the view stays at the end while it is at the end.
    setTotal(total) {
        this.total = total;
        this.setPlace();
        if (this.following) this.top = this.lastTop();
        this.moveTo(this.top, true, true);
    }

    // Shows line `number` near the top, marked as the current line.
    showLine(number) {
        this.current = number;
        const rows = this.rows();
        const onScreen = number >= this.top && number < this.top + rows - 1;
        this.moveTo(onScreen ? this.top : number - Math.min(3, Math.floor(rows / 4)));
        this.draw();
    }

    moveTo(top, setBar = true, following = false) {
        this.top = Math.max(0, Math.min(Math.round(top), this.lastTop()));
        this.following = following || this.top >= this.lastTop();
        if (setBar) this.setBar();
        this.fetch();
    }

    setBar() {
        const height = Math.min(this.maxHeight, this.total * this.lineHeight);
        this.spacer.style.height = `${height}px`;
        const range = this.scrollbar.scrollHeight - this.scrollbar.clientHeight;
        const last = this.lastTop();
        const wanted = last > 0 && range > 0 ? Math.round((this.top / last) * range) : 0;
        if (Math.abs(this.scrollbar.scrollTop - wanted) >= 1) {
            this.settingBar = true;
            this.scrollbar.scrollTop = wanted;
        }
    }

    // One question at a time: the answer to the last is drawn, and the
    // lines at the view's place asked for again if it has moved since.
    fetch() {
        if (this.waiting) {
            this.again = true;
            return;
        }
        this.waiting = true;
        this.again = false;
        this.ask({ type: "lines", first: this.top, count: this.rows() + 1, request: ++this.requests });
    }

    received(message) {
        this.waiting = false;
        this.shown = message;
        this.draw();
        if (this.again || message.first !== this.top) this.fetch();
    }

    draw() {
        const message = this.shown;
        if (!message) return;
        const problems = new Set(message.problems);
        const matches = new Set(message.matches);
        const shown = document.createDocumentFragment();
        message.lines.forEach((text, i) => {
            const number = message.first + i;
            const element = document.createElement("div");
            element.textContent = text;
            const classes = [];
            if (problems.has(number)) classes.push("problem");
            if (matches.has(number)) classes.push("match");
            if (number === this.current) classes.push("current");
            if (classes.length > 0) element.className = classes.join(" ");
            shown.appendChild(element);
        });
        this.lines.replaceChildren(shown);
        this.lines.dataset.firstLine = String(message.first);
        this.lines.dataset.current = String(this.current);
        const numbers = message.lines.map((_, i) => String(message.first + i + 1));
        this.gutter.style.width = `${String(Math.max(this.total, message.first + message.lines.length, 1)).length}ch`;
        this.gutter.textContent = numbers.join("\n");
        this.setPlace();
    }

    // "line N of M" for the top line shown.
    setPlace() {
        if (!this.place) return;
        const shown = this.shown && this.shown.lines.length > 0;
        this.place.textContent = shown ? `line ${this.shown.first + 1} of ${Math.max(this.total, this.shown.first + 1)}` : "";
    }

    key(event) {
        const moves = {
            ArrowDown: 1,
            ArrowUp: -1,
            PageDown: this.rows(),
            PageUp: -this.rows(),
        };
        if (event.key in moves && !event.ctrlKey && !event.metaKey && !event.altKey) {
            event.preventDefault();
            this.moveTo(this.top + moves[event.key]);
        } else if (event.key === "Home" || event.key === "End") {
            event.preventDefault();
            this.moveTo(event.key === "Home" ? 0 : this.lastTop());
        }
    }
}
