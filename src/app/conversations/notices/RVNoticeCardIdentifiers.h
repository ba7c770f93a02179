/*
 * Gives the six notice card templates distinct reuse identifiers, so that a table can tell their
 * cells apart. Because the constants are inline, every file that includes this header shares one
 * QString object per identifier.
 */
#pragma once

#include <QString>

// Reuse identifiers of the notice cards; each value is its own name.
inline const QString kRVMessageTemplate1CellIdentifier = QStringLiteral("kRVMessageTemplate1CellIdentifier");
inline const QString kRVMessageTemplate2CellIdentifier = QStringLiteral("kRVMessageTemplate2CellIdentifier");
inline const QString kRVMessageTemplate3CellIdentifier = QStringLiteral("kRVMessageTemplate3CellIdentifier");
inline const QString kRVMessageTemplate4CellIdentifier = QStringLiteral("kRVMessageTemplate4CellIdentifier");
inline const QString kRVMessageTemplate5CellIdentifier = QStringLiteral("kRVMessageTemplate5CellIdentifier");
inline const QString kRVMessageTemplate6CellIdentifier = QStringLiteral("kRVMessageTemplate6CellIdentifier");
