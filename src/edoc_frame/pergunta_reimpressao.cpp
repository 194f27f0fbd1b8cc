#include "edoc_frame/pergunta_reimpressao.h"

#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace edoc {

RespostaReimpressao perguntarReimpressaoCartaFrete(const QString& texto)
{
    QDialog dialogo(ui::dialogOwner());
    dialogo.setObjectName(QStringLiteral("ReimpressaoCartaFrete"));
    dialogo.setWindowTitle(QStringLiteral("Reimpressão de Carta frete"));
    auto* layout = new QVBoxLayout(&dialogo);
    auto* linha = new QHBoxLayout;
    auto* icone = new QLabel(&dialogo);
    icone->setPixmap(dialogo.style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    linha->addWidget(icone, 0, Qt::AlignTop);
    auto* mensagem = new QLabel(texto, &dialogo);
    mensagem->setObjectName(QStringLiteral("lblMensagem"));
    mensagem->setWordWrap(true);
    linha->addWidget(mensagem, 1);
    layout->addLayout(linha);
    auto* rascunho = new QCheckBox(QStringLiteral("Modo Rascunho."), &dialogo);
    rascunho->setObjectName(QStringLiteral("cbxModoRascunho"));
    rascunho->setChecked(true);
    layout->addWidget(rascunho);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &dialogo);
    botoes->button(QDialogButtonBox::Yes)->setText(QStringLiteral("&Sim"));
    botoes->button(QDialogButtonBox::No)->setText(QStringLiteral("&Não"));
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addWidget(botoes);
    dialogo.setMinimumWidth(420);
    ui::centreOn(dialogo, ui::dialogOwner());
    const bool sim = ui::showModal(dialogo) == QDialog::Accepted;
    return {sim, rascunho->isChecked()};
}

} // namespace edoc
