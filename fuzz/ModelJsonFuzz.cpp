/*
 * Turns arbitrary bytes into records and aborts when one does not survive being stored and read
 * back. The entry point maps the same input to five record types and passes each result to
 * checkStoredAsMapped, which compares two rows. If the input also gives a JSON object,
 * readEveryWay reads its members as every field type, and a seller item is taken through its
 * archive form instead of a row.
 */
#include "FuzzEntry.h"

#include "JsonReader.h"
#include "RVAccount.h"
#include "RVContactItem.h"
#include "RVContactListBranchItem.h"
#include "RVMessageItem.h"
#include "RVNoticeMessageItem.h"

#include <cmath>
#include <variant>

namespace {

// NaN never equals itself, so a plain comparison would report a difference for a NaN that was
// stored and read back unchanged.
bool sameValue(const orm::SqlValue& a, const orm::SqlValue& b) {
    const auto* x = std::get_if<double>(&a);
    const auto* y = std::get_if<double>(&b);
    if (x && y && std::isnan(*x) && std::isnan(*y)) {
        return true;
    }
    return a == b;
}

// A record mapped from the server's JSON is stored as a row: reading that row back must give a
// record that stores as the very same row.
template <class T> void checkStoredAsMapped(const std::shared_ptr<T>& record) {
    // Input that maps to no record is a normal outcome, not a failure.
    if (!record) {
        return;
    }
    const orm::Binding<T>& binding = T::binding();
    const orm::SqlRow row = binding.toRow(*record);
    const orm::SqlRow again = binding.toRow(*binding.fromRow(row));
    FUZZ_CHECK(row.size() == again.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        FUZZ_CHECK(sameValue(row[i], again[i]));
    }
}

// Every member read as every field type, at its own key and one level down, as records read them.
void readEveryWay(const QJsonObject& object) {
    const JsonReader json(object);
    QStringList paths = object.keys();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A value that is not an object gives an empty one here, so it adds no inner paths. For
        // {"a":{"b":1},"c":2} the paths are a, c and a.b.
        const QJsonObject inner = it.value().toObject();
        for (auto innerIt = inner.begin(); innerIt != inner.end(); ++innerIt) {
            paths.append(it.key() + QLatin1Char('.') + innerIt.key());
        }
    }
    for (const QString& path : paths) {
        int number = 0;
        qint64 wide = 0;
        quint64 unsignedWide = 0;
        bool flag = false;
        double real = 0;
        QString text;
        QVariantMap map;
        QVariantList list;
        // The values read are not checked; the reads only have to get through any mismatch of
        // type.
        json.read(path, number);
        json.read(path, wide);
        json.read(path, unsignedWide);
        json.read(path, flag);
        json.read(path, real);
        json.read(path, text);
        json.read(path, map);
        json.read(path, list);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QVariant input(bytes);
    checkStoredAsMapped(RVAccount::fromJson(input));
    checkStoredAsMapped(RVContactItem::fromJson(input));
    checkStoredAsMapped(RVContactListBranchItem::fromJson(input));
    checkStoredAsMapped(RVNoticeMessageItem::fromJson(input));
    checkStoredAsMapped(RVMessageItem::parserOnlineMessage(input));
    if (const auto object = JsonReader::objectFrom(input)) {
        readEveryWay(*object);
        if (const auto seller = RVAccountSellerItem::fromArchive(*object)) {
            const auto restored = RVAccountSellerItem::fromArchive(seller->archive());
            // Compares archives, so the restored item must exist and archive to the same content.
            FUZZ_CHECK(restored && restored->archive() == seller->archive());
        }
    }
    return 0;
}
