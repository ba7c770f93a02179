#include "PdfModule.h"

#include "PdfReaders.h"
#include "ProgramModule.h"

PdfReaders* PdfModule::readers() {
    return program_module::open<PdfReaders>(QStringLiteral("lanxu_pdf"));
}
