/*
 * Holds over-long texts by field number between Put and StandsFor, which need the same maxLength.
 */
#include "controllers/LongFieldTexts.h"

QString LongFieldTexts::Put(int field, const QString& text, qsizetype maxLength) {
    if (text.size() <= maxLength) {
        m_held.erase(field);
        return text;
    }
    m_held[field] = text;
    return text.left(maxLength);
}

QString LongFieldTexts::StandsFor(int field, const QString& shown, qsizetype maxLength) const {
    const auto held = m_held.find(field);
    // With maxLength 3, a held "abcdef" answers only for "abc"; "abX" stands for itself.
    if (held != m_held.end() && shown == held->second.left(maxLength))
        return held->second;
    return shown;
}
