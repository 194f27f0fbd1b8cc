#include "edoc_frame/moldura_edoc.h"

#include "edoc_companions/U_eDocValidaNumeroNota.h"
#include "edoc_core/avisos_usuario.h"
#include "edoc_core/impressao_nota_formulario.h"
#include "edoc_core/preferencias_impressao.h"
#include "edoc_core/relatorio_abastecimento.h"
#include "edoc_frame/painel_impressao.h"
#include "forms/print_or_preview.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/guarded.h"
#include "platform/ui/modal_runner.h"

#include <QPushButton>

namespace edoc {

void MolduraEdoc::imprimirAbastecimentoViagem(bool p_imprimir)
{
    FormularioAbastecimento formulario;
    formulario.selecionarCTe = [this] {
        QList<double> ids;
        db::Query* selecao = selecionarCTe();
        if (selecao)
            for (selecao->first(); !selecao->eof(); selecao->next())
                ids << selecao->fieldByName(QStringLiteral("id_cte")).asFloat();
        return ids;
    };
    formulario.travarBotoes = [this](bool travar) { travarOperacoes(travar); };
    formulario.preview = [this](report::Report& relatorio) { forms::printOrPreview(relatorio, false, this); };
    ::previewAbastecimentoViagem(p_imprimir, formulario);
}

void MolduraEdoc::conectaImpressao()
{
    PainelImpressao* painel = Pnl_Impressao;
    ui::connectGuarded(painel->btnImprimeNota, &QPushButton::clicked, this, &MolduraEdoc::btnImprimeNotaClick);
    ui::connectGuarded(painel->BtnCancelaIntegral, &QPushButton::clicked, this, &MolduraEdoc::BtnCancelaIntegralClick);
    ui::connectGuarded(painel->BtnCancelaFormulario, &QPushButton::clicked, this,
                       &MolduraEdoc::BtnCancelaFormularioClick);
    ui::connectGuarded(painel->btnComprovantePy, &QPushButton::clicked, this, &MolduraEdoc::btnComprovanteClick);
    ui::connectGuarded(btnComprovante, &QPushButton::clicked, this, &MolduraEdoc::btnComprovanteClick);
    // The panel's "Documentos" is the documents button, whichever work that button is given.
    connect(painel->btnDocumentosPy, &QPushButton::clicked, btnDocumentos, &QPushButton::click);
}

QString MolduraEdoc::impressoraNotasFormulario() const
{
    return lerPreferenciaImpressao().impressora;
}

void MolduraEdoc::btnImprimeNotaClick()
{
    db::Query* selecao = selecionarNFe();
    QList<double> notas;
    if (selecao)
        for (selecao->first(); !selecao->eof(); selecao->next())
            notas << selecao->fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
    FormularioNotaImpressa formulario;
    formulario.impressora = impressoraNotasFormulario();
    formulario.confirmarNumero = [this](double numero) {
        TF_eDocValidaNumeroNota confirmacao(this);
        confirmacao.v_numero_nota = numero;
        return ui::showModal(confirmacao) == QDialog::Accepted;
    };
    formulario.remarcarSelecao = [this, selecao] {
        if (selecao)
            remarcarSelecao(*selecao);
    };
    imprimirNotasFormulario(notas, formulario, avisosUsuario());
}

} // namespace edoc
