// Runs inside each program's module, before main. The caller (the page's
// worker, or dump.mjs under node) passes in:
//   writeOutput(fd, bytes)  every block the program writes to fd 1 or 2, as
//                           bytes; they are valid only during the call
//   inputBlob               in a browser: the file, mounted read-only as
//                           /input/file
//   inputFolder             in a browser: /input/file is an empty folder
//   readCounts              in a browser: { reads, bytes, asked, used,
//                           places, ms }, counted here: the reads of the
//                           File, the bytes they took, the bytes the
//                           program asked for (each once, its stream
//                           buffer's fills included), the same without the
//                           fills, the reads where no window ends, the
//                           milliseconds the reads took
//   onUnreadable()          in a browser: the File could not be read (it
//                           has changed or gone since it was picked); the
//                           run then ends with the read's error
//   onLine(kind, at, offset, id, size)
//                           the web build's side channel: a header or
//                           problem line about to be printed (output.h)
//   onWalk(offset)          the same: where the walk has got to
//   fileReaders             in a cross-origin isolated page: the readers
//                           (file_reader.js) that read the file ahead
//   readerMessages          with them: how this side and a reader talk,
//                           { file(reader, layout), heard(handlers) }, as
//                           run_messages.js declares it: pasted into the
//                           program's module, this file imports nothing,
//                           so the run's worker hands it that module's own
//                           constructors rather than a copy of them
//   hostRoot                under node: the host's root folder, mounted as
//                           /host
// Standard output and standard error are byte devices that hand on each
// block as the program wrote it: emscripten's own stdout goes through
// console.log as lines of text, which is not byte for byte.

Module["preRun"] = [].concat(Module["preRun"] || [], function () {
    // The standard streams as usual, then fd 1 and fd 2 reopened on the
    // devices: a closed fd's number is the lowest free one, and so is reused.
    FS.init();
    [1, 2].forEach(function (fd) {
        var device = FS.makedev(64, fd);
        FS.registerDevice(device, {
            open: function () {},
            close: function () {},
            read: function () {
                return 0;
            },
            write: function (stream, buffer, offset, length) {
                try {
                    Module["writeOutput"](fd, new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
                } catch (error) {
                    // What could not be written is a failed write, as a full
                    // disk or a closed pipe is to the console program.
                    throw new FS.ErrnoError(29); // EIO
                }
                return length;
            },
        });
        FS.mkdev("/dev/dumper" + fd, device);
        FS.close(FS.getStream(fd));
        FS.open("/dev/dumper" + fd, "w");
    });

    if (Module["inputFolder"]) {
        // A folder dropped on the page: given as the folder it is, which the
        // program cannot open, as the console program cannot.
        FS.mkdir("/input");
        FS.mkdir("/input/file");
    }
    if (Module["inputBlob"]) {
        FS.mkdir("/input");
        FS.mount(WORKERFS, { blobs: [{ name: "file", data: Module["inputBlob"] }] }, "/input");
        readThroughWindows(Module["inputBlob"], Module["fileReaders"]);
    }
    if (Module["hostRoot"]) {
        FS.mkdir("/host");
        FS.mount(NODEFS, { root: Module["hostRoot"] }, "/host");
    }
});

// A File is read through a few windows rather than by the program's own
// reads: each read of a File costs a round trip of milliseconds whatever its
// size. The C library reads twice over: what the program asked for, straight
// into the program's memory, then its stream buffer's fill. A read where no
// window ends (a place: where a skip has positioned the stream, or a table's
// second place) gets the program's own bytes and FIRST_BYTES more, so that a
// header read after a skip costs one small read. A read that carries on where
// a window ends, or a few bytes past it (where a skip went just past the
// stream buffer), gets twice that window, up to MOST_BYTES, and at least:
// where that window was a place's, the program's own bytes and FIRST_BYTES
// more, as the fill after a skip is mostly bytes the walk passes over (a
// mesh's vertex list, whose first window is filled for its count); where it
// carried on from another, the program's own bytes and the fill that follows.
// So a file read on and on comes in ever fewer reads, and a skip throws away
// at most one window, which is no larger than twice the one before it or than
// what was asked for and a little more. A read is answered from one window,
// and may get less than it asks: the C library asks again for what it needs,
// and its stream buffer takes what it is given. A vertex-map table is read
// from two places in turn; four windows hold both and what comes next.
//
// Where the caller gives readers (fileReaders: file_reader.js, in a
// cross-origin isolated page), while the program reads from a window that
// carries on from another and is AHEAD_FROM bytes or more, the AHEAD windows
// after it are read, each by the next reader, into slots of a buffer shared
// with them: a file read on and on then costs the program the wait for what
// is not yet read, rather than every read. A window the program waits for
// is still read by the program, as a reader's answer would come later. A
// window given up for a new one is one the program has passed, where there
// is one, so that a table's two places keep theirs: six windows hold both
// and the two after each. A window the program reads makes a new buffer; a
// window given up is freed at once rather than left to the collector: the
// worker is busy in the program for the whole run, so that its collector ran
// seldom and the windows given up piled up to some 150 MiB in a 420 MB
// file's run. A buffer is freed by handing it (transferred, so that nothing
// is copied) to a port whose other end is closed, which drops it.
function readThroughWindows(blob, fileReaders) {
    var FIRST_BYTES = 4 << 10;
    var MOST_BYTES = 4 << 20;
    var AHEAD_FROM = 1 << 20;
    var AHEAD = 2; // windows read ahead of the one the program is in
    // The C library's stream buffer (input_buffer_size, common/buffer_sizes.h),
    // which it fills straight after a read that bypasses it.
    var STREAM_BUFFER_BYTES = 64 << 10;
    var windowCount = fileReaders ? 2 * (1 + AHEAD) : 4;
    // Most recently used first: { start, asked, bytes, slot, follows, after,
    // passed }: whether it carries on from another window, and which (until
    // the program reads from it); `passed` once the program reads from one
    // that carries on from it.
    var windows = [];
    var counts = Module["readCounts"] || {};
    counts.reads = counts.bytes = counts.asked = counts.used = counts.places = counts.ms = 0;
    var askedFrom = -1; // the stretch of the file asked for by the reads before
    var askedTo = -1;
    var usedFrom = -1; // the same, the stream buffer's fills left out
    var usedTo = -1;
    // Which of the C library's two reads is being answered: 0 the program's
    // own bytes, 1 the stream buffer's fill; -1 a read on its own. The
    // system's read (emscripten's SYSCALLS.doReadv) hands each to the file
    // system in turn.
    /* global SYSCALLS */
    var leg = -1;
    if (typeof SYSCALLS !== "undefined" && SYSCALLS.doReadv) {
        var readParts = SYSCALLS.doReadv;
        SYSCALLS.doReadv = function (stream, iov, iovcnt, offset) {
            leg = iovcnt === 2 ? 0 : -1;
            try {
                return readParts.call(this, stream, iov, iovcnt, offset);
            } finally {
                leg = -1;
            }
        };
    }
    var inUse = null; // the window the read being answered copies from
    var direct = directLoader();
    var shared = fileReaders ? sharedLoader() : null;

    function unreadable(error) {
        if (Module["onUnreadable"]) Module["onUnreadable"]();
        throw error;
    }

    // A window read by the program when it is needed, into a buffer of its own.
    function directLoader() {
        var reader = new FileReaderSync();
        var drain = new MessageChannel();
        drain.port2.close();
        return {
            start: function (window) {
                var started = performance.now();
                try {
                    window.bytes = new Uint8Array(reader.readAsArrayBuffer(blob.slice(window.start, window.start + window.asked)));
                } catch (error) {
                    unreadable(error);
                }
                counts.ms += performance.now() - started;
                counts.bytes += window.bytes.length;
            },
            ready: function () {},
            free: function (window) {
                drain.port1.postMessage(null, [window.bytes.buffer]);
            },
        };
    }

    // Windows read by the readers into slots of a buffer shared with them.
    // Once the run has started, nothing passes between the program and the
    // readers but that buffer: a message posted to a reader while this
    // worker waits may wait with it (seen in Chromium: a run that never
    // ended). So each reader is handed the file and the buffer before the
    // run, and says it has them (Module.readersReady settles then); where
    // one does not within READY_MS, the program reads for itself. In the
    // run, the program asks a reader for a window by writing it into a slot
    // (its start, its length, the reader, the order asked), marking it
    // WANTED and ringing that reader's bell; the reader marks it READY, or
    // FAILED where the file could not be read, with the length it got. The
    // program reuses a slot only once it is no longer WANTED.
    function sharedLoader() {
        var READY_MS = 5000;
        var WANTED = 1;
        var READY = 2;
        var FIELDS = 5; // int32s of a slot: state, reader, length asked, length got, order
        var BELLS_AT = FIELDS * windowCount;
        var STARTS_AT = 8 * Math.ceil((4 * (BELLS_AT + fileReaders.length)) / 8);
        var DATA_AT = STARTS_AT + 8 * windowCount;
        var buffer = new SharedArrayBuffer(DATA_AT + windowCount * MOST_BYTES);
        var control = new Int32Array(buffer, 0, BELLS_AT + fileReaders.length);
        var starts = new Float64Array(buffer, STARTS_AT, windowCount);
        var free = [];
        for (var slot = 0; slot < windowCount; slot++) free.push(slot);
        var nextReader = 0;
        var order = 0;
        var talk = Module["readerMessages"];
        var layout = {
            file: blob, shared: buffer, slots: windowCount, fields: FIELDS, slotBytes: MOST_BYTES,
            bellsAt: BELLS_AT, startsAt: STARTS_AT, dataAt: DATA_AT,
        };
        Module["readersReady"] = Promise.race([
            Promise.all(fileReaders.map(function (reader, i) {
                return new Promise(function (resolve) {
                    reader.onmessage = talk.heard({ ready: resolve });
                    reader.postMessage(talk.file(i, layout));
                });
            })).then(function () {
                return true;
            }),
            new Promise(function (resolve) {
                setTimeout(resolve, READY_MS, false);
            }),
        ]).then(function (ready) {
            if (!ready) shared = null; // no window is read ahead
        });
        return {
            start: function (window) {
                var slot = (window.slot = free.pop());
                var reader = nextReader;
                nextReader = (nextReader + 1) % fileReaders.length;
                starts[slot] = window.start;
                control[FIELDS * slot + 1] = reader;
                control[FIELDS * slot + 2] = window.asked;
                control[FIELDS * slot + 4] = order++;
                Atomics.store(control, FIELDS * slot, WANTED);
                Atomics.add(control, BELLS_AT + reader, 1);
                Atomics.notify(control, BELLS_AT + reader);
                counts.bytes += window.asked;
            },
            ready: function (window) {
                if (window.bytes) return;
                var state = FIELDS * window.slot;
                var started = performance.now();
                while (Atomics.load(control, state) === WANTED) Atomics.wait(control, state, WANTED);
                counts.ms += performance.now() - started;
                if (Atomics.load(control, state) !== READY) unreadable(new Error("the file could not be read"));
                window.bytes = new Uint8Array(buffer, DATA_AT + window.slot * MOST_BYTES, control[state + 3]);
            },
            free: function (window) {
                this.ready(window);
                free.push(window.slot);
            },
        };
    }

    // A window of `asked` bytes from `start`, read or being read, the most
    // recently used; where all are taken, it takes the place of the least
    // recently used window the program has passed, else of the least
    // recently used, never of the one in use.
    function load(start, asked, after, ahead) {
        if (windows.length === windowCount) {
            var victim = -1;
            for (var i = windows.length - 1; i >= 0 && victim < 0; i--) {
                if (windows[i].passed && windows[i] !== inUse) victim = i;
            }
            for (var j = windows.length - 1; j >= 0 && victim < 0; j--) {
                if (windows[j] !== inUse) victim = j;
            }
            var given = windows.splice(victim, 1)[0];
            given.loader.free(given);
        }
        var window = {
            start: start, asked: asked, bytes: null, slot: -1, follows: after !== null, after: after, passed: false,
            loader: ahead ? shared : direct,
        };
        counts.reads++;
        window.loader.start(window);
        windows.unshift(window);
        return window;
    }

    // The window that holds `position`, else a new one: `own` of the
    // `length` bytes asked are the program's, the rest the stream buffer's
    // fill.
    function windowAt(position, length, own) {
        var follows = null;
        for (var i = 0; i < windows.length; i++) {
            var held = windows[i];
            if (position >= held.start && position < held.start + held.asked) {
                held.loader.ready(held);
                if (position >= held.start + held.bytes.length) continue; // read short
                if (i > 0) {
                    windows.splice(i, 1);
                    windows.unshift(held);
                }
                return held;
            }
            var end = held.start + held.asked;
            if (position >= end && position < end + FIRST_BYTES) follows = held;
        }
        var wanted = FIRST_BYTES + own;
        if (follows) wanted = Math.max(2 * follows.asked, follows.follows ? length + STREAM_BUFFER_BYTES : wanted);
        else counts.places++;
        return load(position, Math.min(MOST_BYTES, wanted, blob.size - position), follows, false);
    }

    // While the program works through a window that carries on from
    // another, the AHEAD after it are read, where they are not already.
    function readAhead(held) {
        if (!shared || !held.follows || held.asked < AHEAD_FROM) return;
        for (var k = 0, window = held; k < AHEAD; k++) {
            var next = window.start + window.asked;
            if (window.bytes && window.bytes.length < window.asked) return;
            if (next >= blob.size) return;
            var found = null;
            for (var i = 0; i < windows.length && !found; i++) {
                if (next >= windows[i].start && next < windows[i].start + windows[i].asked) found = windows[i];
            }
            window = found || load(next, Math.min(MOST_BYTES, 2 * window.asked, blob.size - next), window, true);
        }
        // The window being read stays the most recently used.
        windows.splice(windows.indexOf(held), 1);
        windows.unshift(held);
    }

    WORKERFS.stream_ops.read = function (stream, buffer, offset, length, position) {
        var fill = leg === 1;
        if (leg >= 0) leg++;
        var end = Math.min(position + length, blob.size);
        if (position >= end) return 0;
        inUse = null;
        // What is asked for, each byte once: a read that asks again for what
        // the one before did not give counts only what lies past it.
        if (position >= askedFrom && position <= askedTo) {
            counts.asked += Math.max(0, end - askedTo);
            askedTo = Math.max(askedTo, end);
        } else {
            counts.asked += end - position;
            askedFrom = position;
            askedTo = end;
        }
        if (!fill && position >= usedFrom && position <= usedTo) {
            counts.used += Math.max(0, end - usedTo);
            usedTo = Math.max(usedTo, end);
        } else if (!fill) {
            counts.used += end - position;
            usedFrom = position;
            usedTo = end;
        }
        var held = windowAt(position, end - position, fill ? 0 : end - position);
        if (held.bytes.length === 0) {
            // A File that reads shorter than its size has changed since.
            unreadable(new Error("the file reads shorter than its size"));
        }
        if (held.after) {
            held.after.passed = true;
            held.after = null;
        }
        inUse = held;
        readAhead(held);
        var from = position - held.start;
        var n = Math.min(end - position, held.bytes.length - from);
        new Uint8Array(buffer.buffer, buffer.byteOffset + offset, n).set(held.bytes.subarray(from, from + n));
        return n;
    };
}
