// The page's service worker: every file of the page is taken from the server when it
// answers and kept, and served from what was kept when it does not (offline). What it
// serves says that the page is cross-origin isolated (the program's Worker shares
// memory with the page), also from a server that does not send those headers.
'use strict';
const kCache = 'korvanda-page';

self.addEventListener('install', (event) => event.waitUntil(self.skipWaiting()));
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

function isolated(response) {
  if (!response || response.status === 0) return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then((cache) => cache.put(request, copy));
    }
    return isolated(response);
  }).catch(() => caches.match(request, {ignoreSearch: true}).then(isolated)));
});
