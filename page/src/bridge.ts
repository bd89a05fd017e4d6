/**
 * The page's one way to the native side.
 *
 * Each call is one JSON text `{"cmd": name, "args": {...}}` posted to the script-message
 * handler "vellamorth", which the program registers with a reply: `postMessage` returns a
 * promise that resolves with the compact JSON text of the reply value, or rejects with an
 * error whose message is the bare error text. `invoke` hands back the parsed value, or
 * rejects with that bare text as a string, so callers can show it unchanged after the
 * words of the failed operation ("Save failed: {error}").
 */

/** Carries one request text to the native side and resolves with its reply text. */
export interface BridgeTransport {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: {
      messageHandlers?: Record<string, BridgeTransport | undefined>;
    };
  }
}

const HANDLER_NAME = 'vellamorth';

/** Error text when the page runs outside the program's window. */
export const BRIDGE_UNAVAILABLE = 'The command bridge is not available';

let transportOverride: BridgeTransport | null = null;

/**
 * Routes every call through `transport` instead of the web view's message handler;
 * `null` goes back to the real one. Tests use it with `createFakeBridge`.
 */
export function setBridgeForTests(transport: BridgeTransport | null): void {
  transportOverride = transport;
}

function currentTransport(): BridgeTransport | null {
  if (transportOverride) return transportOverride;
  if (typeof window === 'undefined') return null;
  return window.webkit?.messageHandlers?.[HANDLER_NAME] ?? null;
}

/** The text of a failure: an error's message, a string as it is, anything else as text. */
export function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (typeof reason === 'object' && reason !== null && 'message' in reason) {
    const { message } = reason as { message: unknown };
    if (typeof message === 'string') return message;
  }
  return String(reason);
}

/**
 * Invokes the native command `cmd` with one argument object. Keys whose value is
 * `undefined` are left out (JSON leaves them out), so the native side reads them as absent.
 * Resolves with the reply value; rejects with the error text as a string.
 */
export async function invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const transport = currentTransport();
  if (!transport) throw BRIDGE_UNAVAILABLE;

  let message: string;
  try {
    message = JSON.stringify({ cmd, args: args ?? {} });
  } catch (error) {
    throw `Cannot send ${cmd}: ${errorText(error)}`;
  }

  let reply: unknown;
  try {
    reply = await transport.postMessage(message);
  } catch (error) {
    throw errorText(error);
  }

  // A handler registered without a reply answers nothing; reporting that as a null
  // success would hide a failed call, so it is an error.
  if (typeof reply !== 'string') throw `Invalid reply to ${cmd}: expected JSON text`;
  try {
    return JSON.parse(reply) as T;
  } catch (error) {
    throw `Invalid reply to ${cmd}: ${errorText(error)}`;
  }
}

// The shell's own services, invoked the same way.

/** The application's version, such as "0.1.0". */
export function getVersion(): Promise<string> {
  return invoke<string>('plugin:app|version');
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** Options of the native chooser; the page always picks a single file or folder. */
export interface OpenDialogOptions {
  multiple?: false;
  directory?: boolean;
  filters?: DialogFilter[];
}

/** Shows the native file or folder chooser; resolves with the chosen path, or null on cancel. */
export function openDialog(options: OpenDialogOptions): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|open', { options });
}

/** Opens a URL (a "mailto:" address, for instance) with the desktop's default program. */
export function openUrl(url: string): Promise<void> {
  return invoke<void>('plugin:opener|open_url', { url });
}

/** Shows a file in the file manager. */
export function revealItemInDir(path: string): Promise<void> {
  return invoke<void>('plugin:opener|reveal_item_in_dir', { paths: [path] });
}

/** Opens a file with its default program. */
export function openPath(path: string): Promise<void> {
  return invoke<void>('plugin:opener|open_path', { path });
}

/**
 * The address under which the page may load a local file (the logo preview). The program
 * serves it only for files inside its own data folder.
 */
export function convertFileSrc(path: string): string {
  return `asset://localhost/${encodeURIComponent(path)}`;
}

/** True when the page runs inside the program's window, which holds the command bridge. */
export function hasShellBridge(): boolean {
  return currentTransport() !== null;
}
