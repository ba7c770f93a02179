#include "FuzzEntry.h"

#include "MultipartForm.h"

// The first line of an input is the request's Content-Type, the rest its body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray contentType = lineEnd < 0 ? input : input.left(lineEnd);
    const QByteArray body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);
    const std::optional<MultipartForm> form = MultipartForm::parse(contentType, body);
    if (!form) {
        return 0;
    }
    for (const MultipartForm::Part& part : form->parts) {
        // Every part's data is a piece of the body, never bytes from beyond it.
        FUZZ_CHECK(part.data.size() <= body.size());
        FUZZ_CHECK(body.contains(part.data));
        (void)form->field(part.name);
    }
    return 0;
}
