#pragma once

#include "platform/printer.h"

class QPrinter;

namespace bm {

// The windows' printing: Qt's preview and print dialog before a document goes to a printer or a PDF
// file, the installed printers and their paper. The application puts it in place at its start
// (useQtPrinting); the work prints through the back end interface of platform/printer.h.
void useQtPrinting();
PrinterBackend& qtPrinterBackend();

// Points a Qt printer where a document of that device and name goes: the device when it is
// installed, else a PDF file named after the document in the seller's home folder. For output that
// does not go through the printer object (a web page printed by the browser).
void configurePrinter(QPrinter& qprinter, const PrintDocument& document);

// Draws a document on a Qt printer (a real one or a PDF file), its twips turned into the device's
// units here and nowhere else; the origin is the printer's printable area.
void paintDocument(const PrintDocument& document, QPrinter& printer);
// Writes a document as a PDF file, the printable area with Qt's default margins (tests, and a
// seller's "Print to File").
void writeDocumentPdf(const PrintDocument& document, const QString& path);

} // namespace bm
