// `LocateKey`: the program's one search. Makes the first record whose key field matches the key current, or
// reports not found and changes nothing (no notification either).
#pragma once

#include <QString>
#include <QVariant>

namespace store {

class Dataset;

// Headword fields: byte-prefix match of the key encoded as the field would store it (cut to the field size;
// with partialKey trailing blanks removed), case-exact, first in list order. Code fields: exact integer
// match; a text key must be a decimal integer, else std::invalid_argument "Invalid value for field 'Code'".
// Store failures arrive as StoreError; the dataset's position is unchanged then.
bool LocateKey(Dataset &dataset, const QString &fieldName, const QVariant &key, bool partialKey = true);

// The search box's third step on a word list: the folded text (letterfold.h) encoded and cut as a partial
// key of the headword field, matched against the headwords' folded forms (wordlistquery.h). False, with
// nothing changed, for any other dataset.
bool LocateFolded(Dataset &dataset, const QString &foldedText);

} // namespace store
