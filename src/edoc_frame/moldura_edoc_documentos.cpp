/*
 * Carries out the frame's printing actions: the supply report of a trip, notes printed on forms
 * and the commitment term. The two printing routines know nothing of the frame: each handler fills
 * a structure with callbacks that select documents, lock buttons, confirm a number or mark the
 * selection again, and passes it on. The commitment term instead goes through the database, where
 * a query reads the ids selected on the Romaneio page. conectaImpressao ties the buttons to these
 * handlers and needs the controls to exist already.
 */
#include "edoc_frame/moldura_edoc.h"

#include "edoc_companions/U_ImprimeDocumento.h"
#include "edoc_companions/U_eDocValidaNumeroNota.h"
#include "edoc_core/avisos_usuario.h"
#include "edoc_core/relatorios/impressao_nota_formulario.h"
#include "edoc_core/relatorios/preferencias_impressao.h"
#include "edoc_core/relatorios/relatorio_abastecimento.h"
#include "edoc_frame/pagina_edoc.h"
#include "edoc_frame/painel_impressao.h"
#include "forms/print_or_preview.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/params.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QPushButton>

namespace edoc {

// Prepares the callbacks and leaves the order of the work to the free routine, which receives
// p_imprimir unchanged.
void MolduraEdoc::imprimirAbastecimentoViagem(bool p_imprimir)
{
    FormularioAbastecimento formulario;
    // The ids are copied into a list, so the routine does not depend on the query's cursor. With
    // no selection query the list is simply empty.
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

// Both Comprovantes buttons, the one in Extras and the one in the printing panel, lead to the same
// handler, so they cannot drift apart.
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

void MolduraEdoc::btnTermoCompromissoClick()
{
    // solicitarCancelamento leaves this query open, and a parameter takes effect when the query is
    // opened, so it is set only if the query is closed.
    if (!Q_ParametrosVendas->active()) {
        Q_ParametrosVendas->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresaPagina());
        Q_ParametrosVendas->open();
    }
    // No row, no such field and a null value all end in the same warning, and the abort leaves the
    // selection untouched.
    const db::Field* documento = Q_ParametrosVendas->isEmpty()
                                     ? nullptr
                                     : Q_ParametrosVendas->findField(QStringLiteral("ID_DOCUMENTO_TERMO_COMPROMISSO"));
    if (!documento || documento->isNull()) {
        ui::warning(QStringLiteral("É necessário parametrizar o documento referente ao Termo de Compromisso nos "
                                   "Parâmetros Comerciais aba Faturamento. Verifique!"));
        throw platform::Abort();
    }
    const double idDocumento = documento->asFloat();
    // The query below reads the ids stored under key 1, so the old ones must be cleared and the
    // page's selection made before it opens.
    LimpaClausulaIn(1);
    pagina(TipoPagina::Romaneio).selecionar();
    db::Query romaneios;
    romaneios.setSqlText(QStringLiteral("SELECT DISTINCT S.SEQUENCIAL_ROMANEIO FROM MERVA_MAT.NOTA_SAIDA S "
                                        "WHERE S.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C "
                                        "WHERE C.CHAVE = 1) AND S.SEQUENCIAL_ROMANEIO IS NOT NULL "
                                        "ORDER BY S.SEQUENCIAL_ROMANEIO"));
    romaneios.open();
    QStringList lista;
    for (romaneios.first(); !romaneios.eof(); romaneios.next())
        lista << romaneios.fields(0).asString();
    if (lista.isEmpty())
        return;
    db::Params parametros;
    // All the numbers travel in one string parameter, one per line: 10 and 12 become "10\r\n12".
    parametros.add(QStringLiteral("SEQUENCIAL_ROMANEIO"), db::FieldType::String)
        .setAsString(lista.join(QStringLiteral("\r\n")));
    // A viewer supplied in servicos takes precedence; the form is created only when there is none.
    if (servicos.visualizarDocumentoSemTela) {
        servicos.visualizarDocumentoSemTela(idDocumento, parametros);
        return;
    }
    TF_ImprimeDocumento formulario;
    formulario.ImprimeDocumentoSemTela(idDocumento, parametros, formulario.B_Visualiza);
}

QString MolduraEdoc::impressoraNotasFormulario() const
{
    return lerPreferenciaImpressao().impressora;
}

// Reads the selected notes into a list before printing starts, so moving the query later does not
// affect which notes are printed.
void MolduraEdoc::btnImprimeNotaClick()
{
    db::Query* selecao = selecionarNFe();
    QList<double> notas;
    if (selecao)
        for (selecao->first(); !selecao->eof(); selecao->next())
            notas << selecao->fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
    FormularioNotaImpressa formulario;
    formulario.impressora = impressoraNotasFormulario();
    // A new dialog for each number; anything but Accepted, closing the window included, counts as
    // not confirmed.
    formulario.confirmarNumero = [this](double numero) {
        TF_eDocValidaNumeroNota confirmacao(this);
        confirmacao.v_numero_nota = numero;
        return ui::showModal(confirmacao) == QDialog::Accepted;
    };
    // Uses the same query the ids came from, so that query must still exist when the routine calls
    // back.
    formulario.remarcarSelecao = [this, selecao] {
        if (selecao)
            remarcarSelecao(*selecao);
    };
    imprimirNotasFormulario(notas, formulario, avisosUsuario());
}

} // namespace edoc
