#include "edoc_frame/painel_impressao.h"

#include <QGroupBox>
#include <QHBoxLayout>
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

} // namespace edoc
