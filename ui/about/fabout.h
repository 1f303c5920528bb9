// The About window `frmAbout` (class TfrmAbout): product, version, site and support links, legal notice.
// A fixed-size dialog, created hidden at start-up and shown modally; closing only hides it.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QFrame;
class HyperlinkField;

class TfrmAbout : public QDialog {
    Q_OBJECT
    Q_CLASSINFO("LanguageKey", "TfrmAbout") // its texts' key in the language files
public:
    struct Links {
        QString site, supportEmail, developerEmail;
    };
    // onCreate runs at the end of construction (the language refresh, so the window takes the current
    // language).
    TfrmAbout(const Links &links, const std::function<void(TfrmAbout *)> &onCreate,
              QWidget *parent = nullptr);

    QLabel *Image1, *Label1, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11;
    HyperlinkField *cxhyprlnkdt1, *cxHyperLinkEdit3, *cxHyperLinkEdit2;
    QFrame *Bevel1;
    QPushButton *Button2;

protected:
    void showEvent(QShowEvent *event) override;
};
