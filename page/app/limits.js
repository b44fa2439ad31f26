// The page's limits in one place: files, sizes, pages, attachments, updates, names, the support interval.
// Uses: nothing
// Where the program checks the same thing (attachments, updates, saved names, the support interval), a
// test holds each value here against the program's own.
const LIMITS = Object.freeze({
  files: 40,
  pdfBytes: 100 * 1024 * 1024,
  htmlBytes: 30 * 1024 * 1024,
  pdfPages: 3000,
  attachmentBytes: 10 * 1024 * 1024,
  attachmentTypes: Object.freeze(['pdf', 'htm', 'html', 'png', 'jpg', 'jpeg', 'xlsx', 'txt']),
  updateBytes: 16 * 1024 * 1024,
  baseNameChars: 120,
  supportIntervalSeconds: 300,
});
