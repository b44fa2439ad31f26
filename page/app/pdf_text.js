// Text lines of a PDF: pdf.js text items grouped into the visual lines that the row parser reads.
// Uses: pdfjsLib (the global that boot.mjs publishes), looked up at call time
const PdfText = (() => {
  return {};
})();
