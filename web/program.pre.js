// Runs inside each program's module, before main. The caller (the page's
// worker, or dump.mjs under node) passes in:
//   writeOutput(fd, bytes)  every block the program writes to fd 1 or 2, as
//                           bytes; they are valid only during the call
//   inputBlob               in a browser: the file, mounted read-only as
//                           /input/file
//   inputFolder             in a browser: /input/file is an empty folder
//   onRead(position)        in a browser: after every read, where it ended
//   onLine(kind, at, offset, id, size)
//                           the web build's side channel: a header or
//                           problem line about to be printed (output.h)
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
// reads: each read of a File costs a round trip whatever its size, so that
// 64 KiB reads ran at under 20 MB/s, and 4 MiB ones at over 100 MB/s. A read
// that carries on where a window ends gets a window of 4 MiB; one elsewhere
// (where a skip has positioned the stream, or a table's second place) gets
// what it asks and at least 64 KiB, so that a file read mostly by skipping is
// never read in bulk. A vertex-map table is read from two places in turn;
// four windows hold both and what comes next.
//
// Each read makes a new buffer, and a window given up is freed at once
// rather than left to the collector: the worker is busy in the program for
// the whole run, so that its collector ran seldom and the windows given up
// piled up to some 150 MiB in a 420 MB file's run. A buffer is freed by
// handing it (transferred, so that nothing is copied) to a port whose other
// end is closed, which drops it.
function readThroughWindows() {
    var windowBytes = 4 << 20;
    var leastBytes = 64 << 10;
    var windowCount = 4;
    var windows = []; // most recently used first: { blob, start, bytes }
    var reader = new FileReaderSync();
    var drain = new MessageChannel();
    drain.port2.close();

    function windowAt(blob, position, length) {
        var follows = false;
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
            if (position === held.start + held.bytes.length) follows = true;
        }
        var wanted = follows ? windowBytes : Math.min(windowBytes, Math.max(leastBytes, length));
        var bytes = new Uint8Array(reader.readAsArrayBuffer(blob.slice(position, position + wanted)));
        var loaded = { blob: blob, start: position, bytes: bytes };
        windows.unshift(loaded);
        if (windows.length > windowCount) drain.port1.postMessage(null, [windows.pop().bytes.buffer]);
        return loaded;
    }

    WORKERFS.stream_ops.read = function (stream, buffer, offset, length, position) {
        var blob = stream.node.contents;
        var end = Math.min(position + length, blob.size);
        var done = 0;
        while (position < end) {
            var held = windowAt(blob, position, end - position);
            var from = position - held.start;
            var n = Math.min(end - position, held.bytes.length - from);
            new Uint8Array(buffer.buffer, buffer.byteOffset + offset + done, n).set(held.bytes.subarray(from, from + n));
            done += n;
            position += n;
        }
        if (Module["onRead"]) Module["onRead"](position);
        return done;
    };
}
