// The tab's own folder in the origin's private file system, where its runs'
// stores keep their text, held by a lock while the tab lives: a folder whose
// lock nobody holds is left over from a tab that has closed, and is removed.

export const tabFolder = `tab-${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;

// Takes the tab's lock, for as long as the tab lives, and removes the folders
// of tabs that have closed.
export function holdTabFolder() {
    if (navigator.locks) navigator.locks.request(tabFolder, () => new Promise(() => {}));
    removeLeftovers();
}

async function removeLeftovers() {
    try {
        const root = await navigator.storage.getDirectory();
        const held = new Set(((await navigator.locks.query()).held || []).map((lock) => lock.name));
        // The handle's names, which the DOM's types leave out.
        const names = /** @type {FileSystemDirectoryHandle & { keys(): AsyncIterable<string> }} */ (root).keys();
        for await (const name of names) {
            if (name.startsWith("tab-") && name !== tabFolder && !held.has(name))
                await root.removeEntry(name, { recursive: true }).catch(() => {});
        }
    } catch {
        // no private file system: nothing was left there
    }
}
