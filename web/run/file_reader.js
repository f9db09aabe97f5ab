// Reads the picked file for the run's worker (run_worker.js), so that the
// program goes on while the windows after the one it is in are read. Started
// by the run's worker as its run starts, where the page is cross-origin
// isolated (a buffer shared between workers is to be had only there); it
// says "there" once it has started. Before the run, the program's side
// (program.pre.js, which lays out the shared buffer and says what each
// slot's numbers mean) sends the file and the buffer; this reader says
// "ready", and from then on hears nothing but its bell: it reads each slot
// marked WANTED for it, in the order asked, marks it READY or FAILED, and
// waits for the bell again (Atomics.waitAsync, so that it is back in its
// event loop meanwhile). The messages are those of run_messages.js.
import { handle } from "../base/index.js";
import { READER_THERE, READER_READY } from "./run_messages.js";

const WANTED = 1;
const READY = 2;
const FAILED = 3;

async function serve({ file, shared, reader, slots, fields, slotBytes, bellsAt, startsAt, dataAt }) {
    const control = new Int32Array(shared, 0, bellsAt + reader + 1);
    const starts = new Float64Array(shared, startsAt, slots);
    const data = new Uint8Array(shared, dataAt, slots * slotBytes);
    const fileReader = new FileReaderSync();
    // A buffer read from the file is freed as soon as it is copied, rather
    // than left to the collector: handed, transferred, to a port whose other
    // end is closed.
    const drain = new MessageChannel();
    drain.port2.close();

    // The slot asked for first of those wanted from this reader, or -1.
    function nextWanted() {
        let found = -1;
        for (let slot = 0; slot < slots; slot++) {
            const at = fields * slot;
            if (Atomics.load(control, at) !== WANTED || control[at + 1] !== reader) continue;
            if (found < 0 || control[at + 4] < control[fields * found + 4]) found = slot;
        }
        return found;
    }

    for (;;) {
        const rung = Atomics.load(control, bellsAt + reader);
        for (let slot = nextWanted(); slot >= 0; slot = nextWanted()) {
            const at = fields * slot;
            const start = starts[slot];
            let bytes = null;
            try {
                bytes = new Uint8Array(fileReader.readAsArrayBuffer(file.slice(start, start + control[at + 2])));
                data.set(bytes, slot * slotBytes);
                control[at + 3] = bytes.length;
                Atomics.store(control, at, READY);
            } catch {
                Atomics.store(control, at, FAILED);
            }
            Atomics.notify(control, at);
            if (bytes) drain.port1.postMessage(null, [bytes.buffer]);
        }
        // Between bells the reader is back in its loop, where what it has
        // let go of is freed.
        const waiting = Atomics.waitAsync(control, bellsAt + reader, rung);
        if (waiting.async) await waiting.value;
    }
}

self.onmessage = (event) => handle("the program to a reader", {
    file: (message) => {
        postMessage(READER_READY);
        serve(message);
    },
}, event.data);

postMessage(READER_THERE);
