// Runs inside each program's module, before main. The caller (the page's
// worker, or dump.mjs under node) passes in:
//   writeOutput(fd, bytes)  every block the program writes to fd 1 or 2, as
//                           bytes; they are valid only during the call
//   inputBlob               in a browser: the file, mounted read-only as
//                           /input/file
//   inputFolder             in a browser: /input/file is an empty folder
//   readCounts              in a browser: { reads, bytes, asked, ms },
//                           counted here: the reads of the File, the bytes
//                           they took, the bytes the program asked for
//                           (each once, its stream buffer's fills
//                           included), the milliseconds the reads took
//   onUnreadable()          in a browser: the File could not be read (it
//                           has changed or gone since it was picked); the
//                           run then ends with the read's error
//   onLine(kind, at, offset, id, size)
//                           the web build's side channel: a header or
//                           problem line about to be printed (output.h)
//   onWalk(offset)          the same: where the walk has got to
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
        readThroughWindows();
    }
    if (Module["hostRoot"]) {
        FS.mkdir("/host");
        FS.mount(NODEFS, { root: Module["hostRoot"] }, "/host");
    }
});

// A File is read through a few windows rather than by the program's own
// reads: each read of a File costs a round trip of milliseconds whatever its
// size. A read where no window ends (where a skip has positioned the
// stream, or a table's second place) gets what it asks and at least
// FIRST_BYTES, so that a header read after a skip costs one small read. A
// read that carries on where a window ends, or a few bytes past it (where a
// skip went just past the stream buffer), gets twice that window, and at
// least what it asks and the stream buffer's fill that the C library asks
// for straight after, up to MOST_BYTES: a file read on and on comes in ever
// fewer reads, and a skip throws away at most one window, which is no larger
// than twice the one before it or than what was asked for. A read is
// answered from one window, and may get less than it asks: the C library
// asks again for what it needs, and its stream buffer takes what it is
// given. A vertex-map table is read from two places in turn; four windows
// hold both and what comes next.
//
// Each read makes a new buffer, and a window given up is freed at once
// rather than left to the collector: the worker is busy in the program for
// the whole run, so that its collector ran seldom and the windows given up
// piled up to some 150 MiB in a 420 MB file's run. A buffer is freed by
// handing it (transferred, so that nothing is copied) to a port whose other
// end is closed, which drops it.
function readThroughWindows() {
    var FIRST_BYTES = 4 << 10;
    var MOST_BYTES = 4 << 20;
    // The C library's stream buffer (input_buffer_size, common/buffer_sizes.h),
    // which it fills straight after a read that bypasses it.
    var STREAM_BUFFER_BYTES = 64 << 10;
    var windowCount = 4;
    var windows = []; // most recently used first: { blob, start, bytes }
    var reader = new FileReaderSync();
    var drain = new MessageChannel();
    drain.port2.close();
    var counts = Module["readCounts"] || {};
    counts.reads = counts.bytes = counts.asked = counts.ms = 0;
    var askedFrom = -1; // the stretch of the file asked for by the reads before
    var askedTo = -1;

    function windowAt(blob, position, length) {
        var follows = null;
        for (var i = 0; i < windows.length; i++) {
            var held = windows[i];
            if (held.blob !== blob) continue;
            if (position >= held.start && position < held.start + held.bytes.length) {
                if (i > 0) {
                    windows.splice(i, 1);
                    windows.unshift(held);
                }
                return held;
            }
            var end = held.start + held.bytes.length;
            if (position >= end && position < end + FIRST_BYTES) follows = held;
        }
        var wanted = follows ? Math.max(2 * follows.bytes.length, length + STREAM_BUFFER_BYTES) : Math.max(FIRST_BYTES, length);
        wanted = Math.min(MOST_BYTES, wanted, blob.size - position);
        var started = performance.now();
        var bytes;
        try {
            bytes = new Uint8Array(reader.readAsArrayBuffer(blob.slice(position, position + wanted)));
        } catch (error) {
            if (Module["onUnreadable"]) Module["onUnreadable"]();
            throw error;
        }
        counts.ms += performance.now() - started;
        counts.reads++;
        counts.bytes += bytes.length;
        if (bytes.length === 0) {
            // A File that reads shorter than its size has changed since.
            if (Module["onUnreadable"]) Module["onUnreadable"]();
            throw new Error("the file reads shorter than its size");
        }
        var loaded = { blob: blob, start: position, bytes: bytes };
        windows.unshift(loaded);
        if (windows.length > windowCount) drain.port1.postMessage(null, [windows.pop().bytes.buffer]);
        return loaded;
    }

    WORKERFS.stream_ops.read = function (stream, buffer, offset, length, position) {
        var blob = stream.node.contents;
        var end = Math.min(position + length, blob.size);
        if (position >= end) return 0;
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
        var held = windowAt(blob, position, end - position);
        var from = position - held.start;
        var n = Math.min(end - position, held.bytes.length - from);
        new Uint8Array(buffer.buffer, buffer.byteOffset + offset, n).set(held.bytes.subarray(from, from + n));
        return n;
    };
}
