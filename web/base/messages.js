// The messages between the page and its workers. Each conversation (the page
// and a run, a run and its store, ...) is declared once, in a module of the
// room that owns the worker: the kinds each side sends, their fields as
// JSDoc types, and a constructor for each, which both ends use. A message is
// handled through `handle`, so that one of a kind its receiver does not know
// is an error that names it, never a silent drop.

/**
 * The handlers of one side of a conversation, by message kind.
 * @template {{ type: string }} M
 * @typedef {{ [K in M["type"]]: (message: Extract<M, { type: K }>) => void }} Handlers
 */

/**
 * Hands `message` to the handler of its kind.
 * @template {{ type: string }} M
 * @param {string} conversation who talks to whom, for the error: "the run to the page"
 * @param {Handlers<M>} handlers
 * @param {M} message
 */
export function handle(conversation, handlers, message) {
    const kind = message && typeof message === "object" ? message.type : undefined;
    const handler = typeof kind === "string" && Object.hasOwn(handlers, kind) ? handlers[/** @type {M["type"]} */ (kind)] : undefined;
    if (!handler) throw new Error(`${conversation}: a message of an unknown kind, ${JSON.stringify(kind)}`);
    /** @type {(message: M) => void} */ (handler)(message);
}
