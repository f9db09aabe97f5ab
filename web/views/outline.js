// The outline: a tree of the dump's header lines (top-level chunks, the
// members of a list, the chunks inside a member), drawn a screen of rows at a
// time from records fetched as they come into view, so that a tree of
// millions of nodes costs the tab a screen of them. Nodes start expanded; the
// ones collapsed are the only state kept. Keys as in any tree: Up and Down
// move, Right expands or goes to the first child, Left collapses or goes to
// the parent, Home and End, PageUp and PageDown, Enter shows the node.

import { hex } from "../base/index.js";

const OUTLINE_MAX_ROWS = 80;
const OUTLINE_ROW_HEIGHT = 18; // as page.css sets it
const KIND_WORDS = ["Chunk", "Member", "Chunk"];

// The rows of a tree whose nodes are records 0 to count - 1 in the order of
// their lines, each node's subtree the records up to its `end`: which record
// each visible row shows, with some nodes collapsed.
export class OutlineRows {
    constructor() {
        this.count = 0;
        this.collapsed = new Map(); // record index -> end of its subtree
        this.hiding = []; // the outermost collapsed nodes: [{ start, end }], by start
    }

    setCount(count) {
        this.count = count;
    }

    collapse(index, end) {
        this.collapsed.set(index, end);
        this.update();
    }

    expand(index) {
        this.collapsed.delete(index);
        this.update();
    }

    isCollapsed(index) {
        return this.collapsed.has(index);
    }

    // A collapsed node's subtree, once the records have come: a node
    // collapsed while its records still came ends later than it first did.
    setEnd(index, end) {
        if (this.collapsed.has(index) && this.collapsed.get(index) !== end) {
            this.collapsed.set(index, end);
            this.update();
        }
    }

    update() {
        const starts = [...this.collapsed.keys()].sort((a, b) => a - b);
        this.hiding = [];
        for (const start of starts) {
            const last = this.hiding[this.hiding.length - 1];
            if (last && start < last.end) continue; // inside one collapsed already
            this.hiding.push({ start, end: this.collapsed.get(start) });
        }
    }

    hidden(range) {
        return Math.max(0, Math.min(range.end, this.count) - range.start - 1);
    }

    visibleCount() {
        return this.hiding.reduce((left, range) => left - this.hidden(range), this.count);
    }

    recordOfRow(row) {
        let record = row;
        for (const range of this.hiding) {
            if (range.start >= record) break;
            record += this.hidden(range);
        }
        return record;
    }

    // The row that shows `record`, or the row of the collapsed node that
    // hides it.
    rowOfRecord(record) {
        let row = record;
        for (const range of this.hiding) {
            if (range.start >= record) break;
            if (record < range.end) return row - (record - range.start);
            row -= this.hidden(range);
        }
        return row;
    }
}

// What a node says: its kind, id, name where the dump gives one, size, and
// that a member was passed over.
export function nodeText(record) {
    const name = record.name ? ` ${record.name}` : "";
    const skipped = record.skipped ? ", skipped" : "";
    return `${KIND_WORDS[record.depth] || "Chunk"} 0x${hex(record.id, 8)}${name}, ${record.size} bytes${skipped}`;
}

export class OutlineView {
    // `tree` is the element of role tree, `empty` what is shown in its place
    // while it has no node; `fetchRecords(from, n)` resolves to records
    // `from` to `from + n`; `choose(record)` shows a node chosen.
    constructor(tree, { empty, fetchRecords, choose }) {
        this.tree = tree;
        this.empty = empty;
        this.fetchRecords = fetchRecords;
        this.choose = choose;
        this.rows = new OutlineRows();
        this.topRow = 0;
        this.activeRow = 0;
        this.current = -1; // the record of the text's line, marked
        this.held = new Map(); // record index -> record, for the rows shown
        this.drawing = 0;
        this.finished = false;
        this.grownAt = 0;
        tree.setAttribute("role", "tree");
        tree.tabIndex = 0;
        tree.addEventListener("keydown", (event) => this.key(event));
        tree.addEventListener("wheel", (event) => this.wheel(event), { passive: false });
        tree.addEventListener("click", (event) => this.clicked(event));
        this.items = [];
        for (let i = 0; i < OUTLINE_MAX_ROWS; i++) {
            const item = document.createElement("div");
            item.setAttribute("role", "treeitem");
            item.id = `outline-row-${i}`;
            item.hidden = true;
            const toggle = document.createElement("span");
            toggle.className = "toggle";
            toggle.setAttribute("aria-hidden", "true");
            const label = document.createElement("span");
            item.append(toggle, label);
            tree.appendChild(item);
            this.items.push({ item, toggle, label });
        }
    }

    // A new run: no records yet.
    reset() {
        this.rows = new OutlineRows();
        this.topRow = 0;
        this.activeRow = 0;
        this.current = -1;
        this.held.clear();
        this.finished = false;
        this.draw();
    }

    // More records have come, or all of them (`finished`).
    // While records come, a screen already full is drawn again once a
    // second: its nodes' subtrees and names may have grown, and asking for
    // them at every step of a long run is work for nothing.
    grown(count, finished) {
        const full = this.topRow + this.shownRows() <= this.rows.count;
        this.rows.setCount(count);
        this.finished = finished;
        this.tree.dataset.count = String(count);
        const now = performance.now();
        if (!finished && full && now - this.grownAt < 1000) return;
        this.grownAt = now;
        this.held.clear();
        return this.draw();
    }

    // As many rows as the tree's height holds.
    shownRows() {
        return Math.max(1, Math.min(OUTLINE_MAX_ROWS, Math.floor(this.tree.clientHeight / OUTLINE_ROW_HEIGHT)));
    }

    lastTop() {
        return Math.max(0, this.rows.visibleCount() - this.shownRows());
    }

    async draw() {
        const drawing = ++this.drawing;
        const visible = this.rows.visibleCount();
        // A tree without nodes is not shown: the words in its place say why.
        this.tree.hidden = visible === 0;
        if (this.empty) this.empty.hidden = visible > 0;
        this.topRow = Math.max(0, Math.min(this.topRow, this.lastTop()));
        this.activeRow = Math.max(0, Math.min(this.activeRow, visible - 1));
        const shown = [];
        for (let r = this.topRow; r < Math.min(visible, this.topRow + this.shownRows()); r++) shown.push(this.rows.recordOfRow(r));
        // Fetch each run of records not held, then draw.
        const missing = shown.filter((index) => !this.held.has(index));
        for (let i = 0; i < missing.length; ) {
            let j = i + 1;
            while (j < missing.length && missing[j] === missing[j - 1] + 1) j++;
            for (const record of await this.fetchRecords(missing[i], j - i)) this.held.set(record.index, record);
            i = j;
        }
        if (drawing !== this.drawing) return;
        if (this.held.size > 4 * this.shownRows()) {
            const keep = new Set(shown);
            for (const index of this.held.keys()) if (!keep.has(index)) this.held.delete(index);
        }
        for (const index of shown) {
            const record = this.held.get(index);
            if (record && this.rows.isCollapsed(index)) this.rows.setEnd(index, record.end);
        }
        this.tree.dataset.count = String(this.rows.count);
        this.tree.dataset.top = String(this.topRow);
        this.items.forEach(({ item, toggle, label }, i) => {
            const record = this.held.get(shown[i]);
            item.hidden = !record;
            if (!record) return;
            const hasChildren = record.end > record.index + 1;
            item.setAttribute("aria-level", String(record.depth + 1));
            if (hasChildren) item.setAttribute("aria-expanded", String(!this.rows.isCollapsed(record.index)));
            else item.removeAttribute("aria-expanded");
            item.setAttribute("aria-selected", String(this.topRow + i === this.activeRow));
            item.classList.toggle("current", record.index === this.current);
            item.classList.toggle("skipped", record.skipped);
            item.dataset.index = String(record.index);
            item.dataset.line = String(record.line);
            item.dataset.offset = String(record.offset);
            item.dataset.id = String(record.id);
            item.dataset.size = String(record.size);
            item.style.paddingLeft = `${record.depth * 1.2 + 0.2}rem`;
            toggle.textContent = hasChildren ? (this.rows.isCollapsed(record.index) ? "▸" : "▾") : "";
            label.textContent = nodeText(record);
            item.title = label.textContent;
        });
        const active = this.activeRow - this.topRow;
        if (active >= 0 && active < this.shownRows() && !this.items[active].item.hidden)
            this.tree.setAttribute("aria-activedescendant", this.items[active].item.id);
        else this.tree.removeAttribute("aria-activedescendant");
    }

    // Moves the active row, keeping it on screen.
    activate(row) {
        this.activeRow = Math.max(0, Math.min(row, this.rows.visibleCount() - 1));
        if (this.activeRow < this.topRow) this.topRow = this.activeRow;
        else if (this.activeRow >= this.topRow + this.shownRows()) this.topRow = this.activeRow - this.shownRows() + 1;
        return this.draw();
    }

    async recordOfRow(row) {
        const index = this.rows.recordOfRow(row);
        if (!this.held.has(index)) for (const record of await this.fetchRecords(index, 1)) this.held.set(record.index, record);
        return this.held.get(index);
    }

    async key(event) {
        const row = this.activeRow;
        const keys = ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End", "PageUp", "PageDown", "Enter", " "];
        if (!keys.includes(event.key) || this.rows.count === 0) return;
        event.preventDefault();
        if (event.key === "ArrowUp") return this.activate(row - 1);
        if (event.key === "ArrowDown") return this.activate(row + 1);
        if (event.key === "Home") return this.activate(0);
        if (event.key === "End") return this.activate(this.rows.visibleCount() - 1);
        if (event.key === "PageUp") return this.activate(row - this.shownRows());
        if (event.key === "PageDown") return this.activate(row + this.shownRows());
        const record = await this.recordOfRow(row);
        if (!record) return;
        const hasChildren = record.end > record.index + 1;
        if (event.key === "Enter" || event.key === " ") return this.choose(record);
        if (event.key === "ArrowRight" && hasChildren) {
            if (this.rows.isCollapsed(record.index)) {
                this.rows.expand(record.index);
                return this.draw();
            }
            return this.activate(row + 1);
        }
        if (event.key === "ArrowLeft") {
            if (hasChildren && !this.rows.isCollapsed(record.index)) {
                this.rows.collapse(record.index, record.end);
                return this.draw();
            }
            if (record.parent >= 0) return this.activate(this.rows.rowOfRecord(record.parent));
        }
    }

    async clicked(event) {
        const item = event.target.closest("[role=treeitem]");
        if (!item || item.hidden) return;
        const record = this.held.get(Number(item.dataset.index));
        if (!record) return;
        this.activeRow = this.rows.rowOfRecord(record.index);
        if (event.target.classList.contains("toggle") && record.end > record.index + 1) {
            if (this.rows.isCollapsed(record.index)) this.rows.expand(record.index);
            else this.rows.collapse(record.index, record.end);
            return this.draw();
        }
        await this.draw();
        this.choose(record);
    }

    wheel(event) {
        event.preventDefault();
        const rows = Math.sign(event.deltaY) * Math.max(1, Math.round(Math.abs(event.deltaY) / 40));
        this.topRow = Math.max(0, Math.min(this.lastTop(), this.topRow + rows));
        this.draw();
    }

    // Marks the node of the text's line (`index`, -1 for none), and brings it
    // on screen unless the tree has the keyboard.
    mark(index) {
        if (index === this.current) return;
        this.current = index;
        if (index >= 0 && document.activeElement !== this.tree) {
            const row = this.rows.rowOfRecord(index);
            if (row < this.topRow || row >= this.topRow + this.shownRows()) this.topRow = Math.max(0, row - 2);
        }
        this.draw();
    }
}
