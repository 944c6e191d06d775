// Closing the window. The open note's edits are written before it closes; when they cannot be (a
// full disk, a data folder gone), closing would throw them away, so the window asks first, in the
// interface language, and stays open unless the user chooses to lose them.
#include "ui/app/tesmora.h"

#include "ui/theme/language.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <fmt/format.h>

namespace tesmora::ui::app {

void Tesmora::closeEvent(QCloseEvent* event)
{
    // The save tries the write again: one that goes through now closes the window as usual.
    if (close_without_saving_ || save_open_note()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    notify();
    ask_before_losing_edits();
}

void Tesmora::ask_before_losing_edits()
{
    if (close_question_ && close_question_->isVisible()) return;
    const std::string why = editing.save_failure.value_or("");
    const QString text = QString::fromStdString(theme::tr_owned(
        fmt::format("La note ouverte n'a pas pu être enregistrée : {}\n\nSi tu fermes Tesmora maintenant, ce "
                    "que tu y as écrit depuis son dernier enregistrement sera perdu.",
                    why),
        fmt::format("The open note could not be saved: {}\n\nIf you close Tesmora now, what you wrote in it "
                    "since it was last saved will be lost.",
                    why)));
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Tesmora"), text, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("fermeture-non-enregistree"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* retry = box->addButton(theme::qtr("Réessayer", "Try again"), QMessageBox::AcceptRole);
    retry->setObjectName(QStringLiteral("fermeture-reessayer"));
    QPushButton* lose = box->addButton(theme::qtr("Fermer sans enregistrer", "Close without saving"),
                                       QMessageBox::DestructiveRole);
    lose->setObjectName(QStringLiteral("fermeture-perdre"));
    QPushButton* stay =
        box->addButton(theme::qtr("Ne pas fermer", "Keep Tesmora open"), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("fermeture-rester"));
    // Staying is what a stray Enter or Escape chooses: the text is never lost by accident.
    box->setDefaultButton(stay);
    box->setEscapeButton(stay);
    connect(box, &QMessageBox::buttonClicked, this, [this, retry, lose](QAbstractButton* clicked) {
        if (clicked != retry && clicked != lose) return;
        close_without_saving_ = clicked == lose;
        // Once the question is gone: a retry that fails again asks again.
        QTimer::singleShot(0, this, [this]() { close(); });
    });
    close_question_ = box;
    box->open();
}

} // namespace tesmora::ui::app
