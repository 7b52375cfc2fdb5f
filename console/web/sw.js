// Keeps the page for use without a network: on its first visit every file
// of the page goes into a cache named after this build, and from then on
// each is answered from there (a page of another build brings a new worker,
// which drops the old cache once it takes over). Anything else is left to
// the network.
"use strict";
const CACHE = "pay-@VERSION@";
const FILES = @FILES@;

self.addEventListener("install", (e) => {
  e.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("pay-") && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== "GET" || url.origin !== self.location.origin) return;
  // The page itself, by its folder's name or its own.
  const page = e.request.mode === "navigate" && /\/(index\.html)?$/.test(url.pathname);
  const key = page ? new URL("./", self.location).href : e.request;
  e.respondWith(caches.open(CACHE).then((cache) => cache.match(key, { ignoreSearch: true })
    .then((hit) => hit || fetch(e.request))));
});
