#include "billing/U_MensagemNossoNumero.h"

#include "platform/ui/modal_runner.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

TF_MensagemNossoNumero::TF_MensagemNossoNumero(QWidget* parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_MensagemNossoNumero"));
    setWindowTitle(QStringLiteral("Limite da Faixa de Nosso Número atingido ..."));
    B_Sair->setText(QStringLiteral("&Ok"));
    auto* layout = new QVBoxLayout(clientArea());
    lblMensagem = new QLabel(clientArea());
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setAlignment(Qt::AlignCenter);
    lblMensagem->setWordWrap(true);
    QFont destaque = lblMensagem->font();
    destaque.setBold(true);
    lblMensagem->setFont(destaque);
    Label1 = new QLabel(clientArea());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setText(
        QStringLiteral("Observação: Caso não deseje visualizar esta mensagem até que se atualize \n"
                       "a Faixa de números válidos, acesse o cadastro de Contas Correntes \n"
                       "e desmarque a opção de \"Exibir aviso de término da faixa\"."));
    layout->addWidget(lblMensagem, 1);
    layout->addWidget(Label1);
    resize(520, 260);
}

void ExibeMensagemNossoNumero(const QString& mensagem, const QVariant& SeqNumeroConta)
{
    auto F_MensagemNossoNumero = std::make_unique<TF_MensagemNossoNumero>();
    // The message breaks its lines with CR; a label breaks them at line feeds.
    F_MensagemNossoNumero->lblMensagem->setText(
        QString(mensagem).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    F_MensagemNossoNumero->SeqNumeroConta = SeqNumeroConta;
    ui::showModal(*F_MensagemNossoNumero);
}
