// SPDX-License-Identifier: MIT
// A link that holds the page's files: their JSON, compressed with the
// browser's own deflate, in base64url after "#f=". The fragment never
// leaves the browser.

const kPrefix = "#f=";

async function through(stream, bytes) {
  const piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

function toBase64Url(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000)
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The fragment for files, an object of texts.
export async function encodeFiles(files) {
  const json = new TextEncoder().encode(JSON.stringify(files));
  return kPrefix + toBase64Url(await through(new CompressionStream("deflate-raw"), json));
}

// The files a fragment holds, or null when it holds none.
export async function decodeFiles(hash) {
  if (!hash.startsWith(kPrefix)) return null;
  try {
    const json = await through(new DecompressionStream("deflate-raw"),
                               fromBase64Url(hash.slice(kPrefix.length)));
    return JSON.parse(new TextDecoder().decode(json));
  } catch (e) {
    return null;
  }
}
