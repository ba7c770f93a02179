#include "HvBarrageRandom.h"

#include <QRandomGenerator>

namespace {

QRandomGenerator& source() {
    static QRandomGenerator generator(QRandomGenerator::system()->generate());
    return generator;
}

} // namespace

quint32 HvBarrageRandom::next() {
    return source().generate();
}

int HvBarrageRandom::pick(int low, int high) {
    return low + int(next() % quint32(high - low + 1));
}

void HvBarrageRandom::seed(quint32 value) {
    source().seed(value);
}
