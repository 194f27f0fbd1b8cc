/*
 * Prints or previews the papers that go with selected notes and CT-e. Selections are passed on
 * through numbered key lists, which are emptied before they are filled because their rows would
 * otherwise mix with those of an earlier use. For notes, the authorisation check comes before any
 * list is filled; the financial titles are then split into duplicates and slips, and vouchers and
 * pending stubs follow. A flag carried through these steps decides whether the user is finally
 * told that nothing came out.
 */
#include "edoc_frame/documentos_notas.h"

#include "edoc_companions/U_eDocImpressaoDocumentos.h"
#include "edoc_companions/relatorio_certificado_sanitario.h"
#include "edoc_core/relatorios/canhotos_pendentes.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/faturamento/documentos_financeiros.h"
#include "edoc_core/impressao_boleto.h"
#include "edoc_core/faturamento/layout_duplicata.h"
#include "edoc_core/relatorios/relatorio_logotipo.h"
#include "edoc_core/relatorios/vale_pallet.h"
#include "edoc_frame/edoc_servicos.h"
#include "forms/print_or_preview.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/document.h"
#include "platform/report/report.h"
#include "platform/ui/message_dialogs.h"
#include "platform/ui/modal_runner.h"

#include <QScopeGuard>

namespace edoc {

namespace {

bool chaveComLinhas(int chave)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT COUNT(*) QUANTIDADE FROM MERVA.CLAUSULA_IN WHERE CHAVE = :CHAVE"));
    q.paramByName(QStringLiteral("CHAVE")).setAsInteger(chave);
    q.open();
    return q.fieldByName(QStringLiteral("QUANTIDADE")).asInteger() > 0;
}

// The report of a query's rows in the preview window; nothing without rows. Whether it showed one.
bool visualizarRelatorio(db::Query& consulta, report::Document (*layout)(db::DataSet&), QWidget* dono)
{
    consulta.open();
    if (consulta.isEmpty())
        return false;
    // The report builds its pages from the open query by reference, so the query has to stay open
    // until printOrPreview returns.
    report::Report relatorio([&consulta, layout] { return layout(consulta); });
    forms::printOrPreview(relatorio, false, dono);
    return true;
}

void indisponivel(const QString& oque)
{
    ui::warning(oque + QStringLiteral(" não está disponível neste módulo."));
}

} // namespace

void verificaSelecaoAutorizada(db::DataSet& query)
{
    QStringList recusadas;
    int linhas = 0;
    // There is no first() here: the check starts on the current row and leaves the query at its
    // end, so callers go to the first row before it and again before their own loop.
    for (; !query.eof(); query.next()) {
        ++linhas;
        const QString situacao = query.fieldByName(QStringLiteral("SITUACAO")).asString();
        const int forma = int(query.fieldByName(QStringLiteral("FORMA_EMISSAO")).asInteger());
        const bool digitacaoOuProcesso = situacao == QLatin1String("D") || situacao == QLatin1String("P");
        // Besides A only D and P pass, and those only with a form other than 0 or 1: D with form 2
        // is accepted, while D with form 1 and C with any form are refused.
        if (situacao != QLatin1String("A") && (!digitacaoOuProcesso || forma == 1 || forma == 0))
            recusadas.append(query.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString());
    }
    if (!recusadas.isEmpty()) {
        ui::warning(
            QStringLiteral("Não é permitido a impressão dos Documentos da(s) nota(s) ") +
            recusadas.join(QLatin1Char(',')) +
            QStringLiteral(" pois somente é permitido a impressão de Documentos de notas fiscais Autorizadas "
                           "ou Emitidas em Contingência! "));
        throw platform::Abort();
    }
    // An empty query has no refused note and would otherwise pass.
    if (linhas == 0) {
        ui::warning(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "));
        throw platform::Abort();
    }
}

void imprimirDocumentosNotas(db::Query& selecao, const ServicosVizinhos& servicos, QWidget* dono)
{
    // Without a callback the kind is SM, and an empty answer is treated the same below. Trimming
    // and upper case make " pm " match PM.
    const QString remessa =
        servicos.tipoRemessaBoleto ? servicos.tipoRemessaBoleto().trimmed().toUpper() : QStringLiteral("SM");
    // Other kinds end inside this block, so the key lists and papers below are reached only with
    // SM or an empty kind.
    if (!remessa.isEmpty() && remessa != QLatin1String("SM")) {
        if (remessa == QLatin1String("PM") || remessa == QLatin1String("PA") || remessa == QLatin1String("PG")) {
            if (servicos.registrarBoletosApi)
                servicos.registrarBoletosApi();
            else
                indisponivel(QStringLiteral("A emissão de boletos pela API bancária"));
        }
        return;
    }

    // Nothing is shown of notes that may not have their papers printed.
    selecao.first();
    verificaSelecaoAutorizada(selecao);

    // List 7 carries the note ids. The boletosHomologados callback judges the receivables of this
    // list, so it must stay filled until the guard clears it.
    LimpaClausulaIn(7);
    for (selecao.first(); !selecao.eof(); selecao.next())
        InsereClausulaIn(7, selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).value());
    // The pallet voucher and the return vouchers are of the selection's last note.
    selecao.last();
    const QVariant notaAtual = selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).value();

    // Whether any paper or message came out: a selection with nothing to print is told so.
    bool respondeu = false;
    std::unique_ptr<IImpressaoBoleto> boleto;
    // Runs on every way out from here, exceptions included, so no ids stay behind in the three
    // lists. It is declared after boleto and therefore runs before boleto is destroyed, while its
    // queries can still be closed.
    const auto limpar = qScopeGuard([&boleto] {
        for (int chave : {7, 8, 9})
            LimpaClausulaIn(chave);
        if (boleto)
            boleto->fecharConsultas();
    });

    db::Query financeiros;
    financeiros.setSqlText(sqlDocumentosFinanceiros());
    financeiros.open();
    LimpaClausulaIn(8);
    LimpaClausulaIn(9);
    // A title with DUPLICATA equal to S puts its note in list 8, any other title in list 9, so a
    // note with both kinds lands in both. The print blocks below start by testing their own list
    // for rows.
    for (financeiros.first(); !financeiros.eof(); financeiros.next())
        InsereClausulaIn(financeiros.fieldByName(QStringLiteral("DUPLICATA")).asString() == QLatin1String("S") ? 8 : 9,
                         financeiros.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).value());

    // The result can be null, so each use below tests it first.
    boleto = criarImpressaoBoleto();
    if (boleto && !financeiros.isEmpty()) {
        // The loop above left the query at its end; the company is taken from the first row.
        financeiros.first();
        boleto->setEmpresa(financeiros.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat());
        boleto->SetEnviaBoletoApenasSeNaoExistir(0);
        boleto->setConsultaDuplicata(consultaDuplicata(financeiros));
    }

    // With another configured layout nothing is printed here and respondeu stays as it was.
    if (chaveComLinhas(8) &&
        imprimirDuplicatasLayout(BuscaConfiguracao(QStringLiteral("IMPRIME_DUPLICATA")).toString()) ==
            LayoutDuplicata::Padrao) {
        if (!boleto) {
            indisponivel(QStringLiteral("A impressão de duplicatas"));
            respondeu = true;
        } else if (boleto->abrirDuplicatas()) {
            forms::printOrPreview(boleto->ppRpDuplicata(), false, dono);
            respondeu = true;
        }
    }

    if (chaveComLinhas(9)) {
        // Set before the branches, as each of them answers the user: settled titles get a warning
        // and a refusal by boletosHomologados warns by itself, so the closing notice would be a
        // second message.
        respondeu = true;
        if (semTitulosEmAberto())
            ui::warning(QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito "
                                       "direto no programa de Títulos a Receber."));
        else if (!servicos.boletosHomologados || servicos.boletosHomologados()) {
            if (boleto)
                boleto->GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, true, false);
            else
                indisponivel(QStringLiteral("A impressão de boletos"));
        }
    }

    db::Query QVoucher;
    QVoucher.setSqlText(sqlVoucher());
    QVoucher.paramByName(QStringLiteral("ID_NOTAFISCAL")).setValue(notaAtual);
    // The call stands left of the ||, so it runs even when respondeu is already true; the other
    // way round, the voucher would be skipped once a slip had been printed.
    respondeu = visualizarRelatorio(QVoucher, relatorioVoucher, dono) || respondeu;

    try {
        const QDate hoje = BuscaDataHoraServidor().date();
        const std::vector<QVariantMap> pendentes = lerCanhotosPendentes(hoje);
        if (!pendentes.empty()) {
            ImagemLogotipoRelatorio ppImage3;
            carregarLogotipoRelatorio(ppImage3);
            // The report reads the rows, the date and the logo by reference and must not outlive
            // this block.
            report::Report ppRelatorio([&pendentes, &hoje, &ppImage3] {
                return documentoCanhotosPendentes(pendentes, hoje, ppImage3.imagem);
            });
            forms::printOrPreview(ppRelatorio, false, dono);
            respondeu = true;
        }
    } catch (const std::exception&) {
        // The pending stubs are a reminder: their failure leaves the papers above shown.
    }

    try {
        respondeu = visualizarValePallet(notaAtual.toDouble(), dono) || respondeu;
    } catch (const std::exception&) {
        // The pallet voucher is an extra: its failure leaves the papers above shown.
    }
    if (!respondeu)
        ui::information(QStringLiteral("Nenhum documento a imprimir para a(s) nota(s) selecionada(s): não há "
                                       "duplicatas, boletos nem vales gerados para ela(s)."));
}

bool visualizarValePallet(double id_nota, QWidget* dono)
{
    db::Query Q_ValePallet;
    Q_ValePallet.setSqlText(sqlValePallet());
    Q_ValePallet.paramByName(QStringLiteral("P_ID_NOTA_FISCAL")).setAsFloat(id_nota);
    return visualizarRelatorio(Q_ValePallet, relatorioValePallet, dono);
}

void imprimirCertificadosNotas(db::Query& selecao, QWidget* dono)
{
    selecao.first();
    verificaSelecaoAutorizada(selecao);
    // Back to the first row, as the check has run the query to its end.
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        // A new dialog for each note, so nothing set for one carries over to the next.
        TF_Rel_Nota_Avulsa_Certificado_Inspecao certificado(dono);
        const QVariant nota = selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).value();
        // The selection gives ID_NOTA_FISCAL but the dialog takes SEQUENCIAL_NOTA_SAIDA, so one is
        // looked up by the other; a value that does not convert to a number becomes 0.
        certificado.vSequencialNotaSaida =
            BuscaValorCampo(QStringLiteral("MERVA_MAT.NOTA_SAIDA"), QStringLiteral("SEQUENCIAL_NOTA_SAIDA"),
                            QStringLiteral("ID_NOTA_FISCAL"), QString(), nota)
                .toDouble();
        certificado.vNumeroNota = selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asFloat();
        certificado.vCodigoEmpresa = selecao.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
        // The dialog shares the query this loop walks: next() goes on from whatever row is current
        // when the dialog closes.
        certificado.vSelecaoNFe = &selecao;
        ui::showModal(certificado);
    }
}

void imprimirDocumentosCTe(db::Query* selecaoCTe, IGerenciadorDocumentosCTe& gerenciador, QWidget* dono)
{
    // Emptied outside the try, so ids of an earlier call are gone even when there is no selection
    // or reading it fails.
    LimpaClausulaIn(16);
    try {
        if (selecaoCTe)
            for (selecaoCTe->first(); !selecaoCTe->eof(); selecaoCTe->next())
                InsereClausulaIn(16, selecaoCTe->fieldByName(QStringLiteral("id_cte")).value());
    } catch (const std::exception&) {
        // A page without a CT-e selection still opens the dialog, which then offers nothing.
    }
    TF_eDocImpressaoDocumentos dialogo(gerenciador, dono);
    ui::showModal(dialogo);
}

} // namespace edoc
