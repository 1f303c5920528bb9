// Tfrmmain's lookup handlers: incremental search, list picks, focus rules, translation and the direction
// switch.
#include "ui/main/frmmain.h"

#include "settings/settings.h"
#include "store/core/searchbox.h"
#include "store/datamodule/dmain.h"
#include "store/datamodule/locate.h"
#include "store/datamodule/wordlistquery.h"
#include "ui/card/articleviewer.h"
#include "ui/card/cardform.h"
#include "ui/common/messages.h"
#include "ui/main/cardmanager.h"
#include "ui/main/searchedit.h"
#include "ui/main/wordgrid.h"

#include <QComboBox>

namespace {
// The text in single quotes, every single quote inside it doubled.
QString quoted(const QString &text) {
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QVariant currentWordValue(TDMain *dm, const char *field) {
    return dm->srWd->dataset()->fieldByName(QLatin1String(field))->value();
}
} // namespace

bool Tfrmmain::searchTypedText(bool skipAsTyped) {
    store::Dataset &list = *m_dm->srWd->dataset();
    const QString text = TEdit->text();
    const auto asQString = [](std::u16string_view key) {
        return QString(reinterpret_cast<const QChar *>(key.data()), qsizetype(key.size()));
    };
    return store::findAsTyped(
        std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())),
        [&](std::u16string_view key) {
            return store::LocateKey(list, QStringLiteral("text"), asQString(key), true);
        },
        skipAsTyped,
        m_settings.foldsLetters() ? std::function<bool(std::u16string_view)>([&](std::u16string_view folded) {
            return store::LocateFolded(list, asQString(folded));
        })
                                  : std::function<bool(std::u16string_view)>());
}

void Tfrmmain::TEditChange() {
    if (m_storeCheck)
        m_storeCheck();
    // A list pick that put its headword here has positioned the list already.
    if (!(SkipNextSearch && LastLocateFound))
        LastLocateFound = searchTypedText(SkipNextSearch);
    SkipNextSearch = false;
}

void Tfrmmain::searchAgain() {
    SkipNextSearch = false;
    // An empty box that has searched for nothing yet stays so: the translate command still has no headword.
    if (!TEdit->text().isEmpty() || LastLocateFound)
        LastLocateFound = searchTypedText(false);
}

void Tfrmmain::TEditKeyPress(const QString &key) {
    if (key == QLatin1String("\r"))
        acTransExecute();
}

void Tfrmmain::listPick() {
    SkipNextSearch = true;
    LastLocateFound = true;
    const QVariant value = currentWordValue(m_dm, "Text");
    const QString text = value.isValid() ? value.toString() : QString();
    if (TEdit->text() == text) {
        // Setting the same text raises no change event, so nothing else would clear the flag.
        SkipNextSearch = false;
        return;
    }
    TEdit->setText(text);
}

void Tfrmmain::TntDBGrid1CellClick() {
    listPick();
}

void Tfrmmain::TntDBGrid1MouseWheelUp() {
    listPick();
}

void Tfrmmain::TntDBGrid1KeyPress(const QString &key) {
    if (key == QLatin1String("\r"))
        acTransExecute();
}

void Tfrmmain::TntDBGrid1KeyDown() {
    focusSearchBox();
}

void Tfrmmain::acTransExecute() {
    if (m_storeCheck)
        m_storeCheck();
    if (!LastLocateFound) {
        // The headwords nearest to what was typed, in the direction shown; none, no extra line.
        QStringList near;
        if (auto *words = qobject_cast<store::WordListQuery *>(m_dm->srWd->dataset()))
            near = words->suggestions(TEdit->text());
        messages::showMessage(
            QStringLiteral("Нет перевода для ") + quoted(TEdit->text()) + QStringLiteral(" c ") +
                dxNaprPerev->currentText(),
            near.isEmpty() ? QString() : m_similarWords + QLatin1Char(' ') + near.join(QStringLiteral(", ")),
            this);
        return;
    }
    SkipNextSearch = false;
    const QVariant code = currentWordValue(m_dm, "code");
    if (!code.isValid())
        return;
    // A null headword gives an empty title rather than an error.
    const QVariant headword = currentWordValue(m_dm, "Text");
    showArticleCard(code.toLongLong(), headword.isValid() ? headword.toString() : QString());
}

void Tfrmmain::showArticleCard(qint64 code, const QString &headword) {
    if (!store::LocateKey(*m_dm->dsTxt->dataset(), QStringLiteral("code"), code, true))
        return;
    TCardFrm *card = m_cards.chooseCard();
    card->setWindowTitle(headword);
    card->show();
    card->raise();
    card->activateWindow();
    card->viewer()->setFocus(Qt::ActiveWindowFocusReason);
    card->FillinRv(QString::number(code));
}

void Tfrmmain::dxNaprPerevChange() {
    // Entries 0 and 2 name the Russian-to-Tajik direction, 1 and 3 the Tajik-to-Russian one.
    const int index = dxNaprPerev->currentIndex();
    if (index < 0)
        return;
    const bool russianTajik = index == 0 || index == 2;
    m_dm->srWd->setDataset(russianTajik ? static_cast<store::Dataset *>(m_dm->TbtxtTJ) : m_dm->Tbtxt);
    m_dm->dsTxt->setDataset(russianTajik ? static_cast<store::Dataset *>(m_dm->tbRUtext) : m_dm->tbtjtext);
}
