#include "edoc_frame/painel_impressao.h"

#include "platform/ui/modal_runner.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace edoc {

namespace {

QPushButton* botaoImpressao(QWidget* dono, const char* nome, const QString& texto)
{
    auto* b = new QPushButton(texto, dono);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    b->setMinimumHeight(26);
    return b;
}

QGroupBox* grupoImpressao(QWidget* dono, const QString& titulo, std::initializer_list<QPushButton*> botoes)
{
    auto* grupo = new QGroupBox(titulo, dono);
    auto* layout = new QHBoxLayout(grupo);
    layout->setContentsMargins(6, 4, 6, 6);
    for (QPushButton* b : botoes) {
        b->setParent(grupo);
        layout->addWidget(b);
    }
    return grupo;
}

} // namespace

PainelImpressao::PainelImpressao(QWidget* parent)
    : QFrame(parent),
      btnImprimeNota(botaoImpressao(this, "btnImprimeNota", QStringLiteral("Imprime"))),
      BtnCancelaIntegral(botaoImpressao(this, "BtnCancelaIntegral", QStringLiteral("Integral"))),
      BtnCancelaFormulario(botaoImpressao(this, "BtnCancelaFormulario", QStringLiteral("Formulário"))),
      btnComprovantePy(botaoImpressao(this, "btnComprovantePy", QStringLiteral("Comprovante"))),
      btnDocumentosPy(botaoImpressao(this, "btnDocumentosPy", QStringLiteral("Documentos")))
{
    setObjectName(QStringLiteral("Pnl_Impressao"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grupoImpressao(this, QStringLiteral("Operações"), {btnImprimeNota}));
    layout->addWidget(grupoImpressao(this, QStringLiteral("Cancelamento"), {BtnCancelaIntegral, BtnCancelaFormulario}));
    layout->addWidget(grupoImpressao(this, QStringLiteral("Extras"), {btnComprovantePy, btnDocumentosPy}));
    layout->addStretch(1);
}

void PainelImpressao::habilitaControlesImpressao(bool habilitar, bool habilitarCasoException, bool paginaRomaneio)
{
    BtnCancelaIntegral->setEnabled(habilitar);
    BtnCancelaFormulario->setEnabled(habilitar && paginaRomaneio);
    btnDocumentosPy->setEnabled(habilitar || habilitarCasoException);
    btnComprovantePy->setEnabled(habilitar || habilitarCasoException);
}

RespostaReimpressao perguntarReimpressaoCartaFrete(QWidget* dono, const QString& texto)
{
    QDialog dialogo(dono);
    dialogo.setObjectName(QStringLiteral("ReimpressaoCartaFrete"));
    dialogo.setWindowTitle(QStringLiteral("Reimpressão de Carta frete"));
    auto* layout = new QVBoxLayout(&dialogo);
    auto* mensagem = new QLabel(texto, &dialogo);
    mensagem->setObjectName(QStringLiteral("lblMensagem"));
    layout->addWidget(mensagem);
    auto* rascunho = new QCheckBox(QStringLiteral("Modo Rascunho."), &dialogo);
    rascunho->setObjectName(QStringLiteral("chkModoRascunho"));
    rascunho->setChecked(true);
    rascunho->setMinimumWidth(300);
    layout->addWidget(rascunho);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &dialogo);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addWidget(botoes);
    RespostaReimpressao resposta;
    resposta.sim = ui::showModal(dialogo) == QDialog::Accepted;
    resposta.rascunho = rascunho->isChecked();
    return resposta;
}

} // namespace edoc
