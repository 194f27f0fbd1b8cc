#include "edoc_frame/pagina_viagem.h"

#include "edoc_frame/pagina_cte_sql.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/modos_emissao.h"
#include "edoc_companions/U_eDocObservacao.h"
#include "frame/U_MERVA.h"
#include "frame/desktop/U_MERVA_tela.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/guarded.h"
#include "platform/ui/modal_runner.h"
#include "platform/ui/message_dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace edoc {

namespace {

// A CT-e whose order was invoiced, or that was imported from a third party, may be undone in any
// status; any other only while in typing.
bool bloqueiaDesfazer(db::DataSet& selecao)
{
    if (selecao.fieldByName(QStringLiteral("SITUACAO")).asString() == QLatin1String("D"))
        return false;
    if (selecao.fieldByName(QStringLiteral("CTE_IMPORTADO_TERCEIRO")).asInteger() == 1)
        return false;
    const db::Field& nota = selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL"));
    if (!nota.isNull()) {
        try {
            db::Query faturado;
            faturado.setSqlText(QStringLiteral("SELECT /*PRG#5155*/ NVL(MAX(SEQUENCIAL_PEDIDO_FATURADO), 0) "
                                               "FROM MERVA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :ID"));
            faturado.paramByName(QStringLiteral("ID")).setValue(nota.value());
            faturado.open();
            if (faturado.fields(0).asFloat() > 0)
                return false;
        } catch (const std::exception&) {
            // An unreadable order counts as not invoiced.
        }
    }
    return true;
}

} // namespace

PaginaViagem::PaginaViagem(IMolduraManager& moldura, IOperacoesCTe& operacoes, QWidget* aba)
    : PaginaCTeComum(moldura, TipoPagina::Viagem, operacoes, aba, QStringLiteral("Q_Viagem"),
                     QStringLiteral("cxGridDBTViagem")),
      Q_VerificaFat_NFe_CTe(new db::Query(this)), Q_Observacoes(new db::Query(this)),
      DS_Observacoes(new ui::DataSource(this))
{
    Q_Observacoes->setObjectName(QStringLiteral("Q_Observacoes"));
    // The dialog's edits land in the cache; only its writer stores them.
    Q_Observacoes->setCachedUpdates(true);
    Q_Observacoes->setSqlText(QStringLiteral("SELECT /*PRG#5162*/ 'ct' TIPO, C.OBSERVACOES_GERAIS OBSERVACOES, C.ID_CTE "
                                             "FROM MERVA_FIS.CTE C WHERE C.ID_CTE = :ID_CTE"));
    DS_Observacoes->setObjectName(QStringLiteral("DS_Observacoes"));
    DS_Observacoes->setDataSet(Q_Observacoes);
    Q_Lista->setSqlText(sql_cte::conhecimentosViagens());
    Q_VerificaFat_NFe_CTe->setObjectName(QStringLiteral("Q_VerificaFat_NFe_CTe"));
    Q_VerificaFat_NFe_CTe->setSqlText(sql_cte::viagensDoRomaneio());

    btnDesfazerFaturamentoCTe = new QPushButton(QStringLiteral("Desfazer Manifestação"), aba);
    btnDesfazerFaturamentoCTe->setObjectName(QStringLiteral("btnDesfazerFaturamentoCTe"));
    btnDesfazerFaturamentoCTe->setAutoDefault(false);
    btnObservacoesViagem = new QPushButton(QStringLiteral("Observações"), aba);
    btnObservacoesViagem->setObjectName(QStringLiteral("btnObservacoesViagem"));
    btnObservacoesViagem->setAutoDefault(false);
    auto* botoes = new QHBoxLayout();
    botoes->addWidget(btnDesfazerFaturamentoCTe);
    botoes->addWidget(btnObservacoesViagem);
    botoes->addStretch(1);
    static_cast<QVBoxLayout*>(aba->layout())->addLayout(botoes);
    ui::connectGuarded(btnDesfazerFaturamentoCTe, &QPushButton::clicked, this,
                       &PaginaViagem::btnDesfazerFaturamentoCTeClick);
    ui::connectGuarded(btnObservacoesViagem, &QPushButton::clicked, this, &PaginaViagem::btnObservacoesViagemClick);
}

bool PaginaViagem::romaneioComViagem() const
{
    return Q_VerificaFat_NFe_CTe->active() && !Q_VerificaFat_NFe_CTe->isEmpty();
}

bool PaginaViagem::abrir(int)
{
    configurarBotoes();
    Q_Lista->close();
    Q_Lista->setSqlText(sql_cte::conhecimentosViagens());
    Q_Lista->open();
    if (Q_Lista->isEmpty()) {
        ui::warning(QStringLiteral("Nenhum documento eletrônico a ser gerenciado"));
        return false;
    }
    prepararPainelCTe();
    return true;
}

void PaginaViagem::aoAtivar()
{
    if (v_sequencial_romaneio_viagem != 0)
        verificarViagemRomaneio(v_sequencial_romaneio_viagem);
    if (!Q_Lista->active() || Q_Lista->isEmpty())
        return;
    configurarBotoes();
    operacoes().carregarModos(*this);
    prepararModoEmissao();
}

bool PaginaViagem::verificarViagemRomaneio(int sequencial_romaneio)
{
    Q_VerificaFat_NFe_CTe->close();
    Q_VerificaFat_NFe_CTe->paramByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsInteger(sequencial_romaneio);
    Q_VerificaFat_NFe_CTe->open();
    if (Q_VerificaFat_NFe_CTe->isEmpty())
        return false;
    v_id_viagem_romaneio = int(Q_VerificaFat_NFe_CTe->fieldByName(QStringLiteral("ID_CTE_VIAGEM")).asInteger());
    v_sequencial_romaneio_viagem = sequencial_romaneio;
    Q_Lista->close();
    Q_Lista->setSqlText(sql_cte::conhecimentosViagemRomaneio());
    Q_Lista->paramByName(QStringLiteral("ID_CTE_VIAGEM")).setAsInteger(v_id_viagem_romaneio);
    Q_Lista->open();
    return !Q_Lista->isEmpty();
}

QAbstractButton* PaginaViagem::botaoObservacao() const
{
    return btnObservacoesViagem;
}

void PaginaViagem::btnObservacoesViagemClick()
{
    db::Query* selecao = selecionarCTe();
    if (selecao->isEmpty()) {
        ui::warning(QStringLiteral("Selecione um conhecimento para prosseguir!"));
        throw platform::Abort();
    }
    for (selecao->first(); !selecao->eof(); selecao->next())
        if (selecao->fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("D")) {
            ui::warning(QStringLiteral("Somente é permitido alterar observações de conhecimento de transporte em "
                                       "digitaçao!"));
            throw platform::Abort();
        }
    selecao->first();
    Q_Observacoes->close();
    Q_Observacoes->paramByName(QStringLiteral("ID_CTE")).setAsFloat(selecao->fieldByName(QStringLiteral("ID_CTE")).asFloat());
    Q_Observacoes->open();
    TF_eDocObservacao dialogo(aba()->window());
    dialogo.prc_set_situacaoDocumento(QStringLiteral("D"));
    dialogo.prc_set_tipoObservacao(Q_Observacoes->fieldByName(QStringLiteral("TIPO")).asString());
    dialogo.prc_set_database(&Q_Observacoes->database());
    dialogo.prc_set_dsObservacoes(DS_Observacoes);
    dialogo.prc_set_telaEdoc(&moldura().gerenciador());
    ui::showModal(dialogo);
}

// --- undoing the invoicing ------------------------------------------------------------------------

void PaginaViagem::desfazerFaturamentoCTe(int id_cte_viagem, int id_cte)
{
    db::Query bloco;
    if (romaneioComViagem()) {
        bloco.setSqlText(QStringLiteral("BEGIN MERVA_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO(0, :ID_CTE); COMMIT; END;"));
    } else {
        bloco.setSqlText(
            QStringLiteral("BEGIN MERVA_FIS.PKG_CTE.DESFATURAR_CTE(:ID_CTE_VIAGEM, :ID_CTE); COMMIT; END;"));
        bloco.paramByName(QStringLiteral("ID_CTE_VIAGEM")).setAsInteger(id_cte_viagem);
    }
    bloco.paramByName(QStringLiteral("ID_CTE")).setAsInteger(id_cte);
    bloco.execSql();
}

void PaginaViagem::btnDesfazerFaturamentoCTeClick()
{
    IMolduraManager& m = moldura();
    VerificaPermissaoCTe();
    db::Query* selecao = selecionarCTe();
    if (selecao->isEmpty()) {
        ui::warning(QStringLiteral("Selecione um CTe para prosseguir!"));
        throw platform::Abort();
    }
    for (selecao->first(); !selecao->eof(); selecao->next())
        if (bloqueiaDesfazer(*selecao)) {
            ui::warning(QStringLiteral("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!"));
            throw platform::Abort();
        }
    if (ui::confirmation(QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?")) != ui::Button::Yes)
        throw platform::Abort();

    m.habilitarBotoesOperacao(false, false);
    const auto libera = qScopeGuard([&m] { m.habilitarBotoesOperacao(true, false); });
    // The ticked rows, in the grid's order; each CT-e is its own transaction, so those undone
    // before a failure stay undone, and the user is told which they were.
    QList<std::pair<int, int>> marcados; // id_cte, id_cte_viagem
    const int colunaSel = Q_Lista->fieldByName(QStringLiteral("SEL")).index();
    const int colunaId = Q_Lista->fieldByName(QStringLiteral("ID_CTE")).index();
    const int colunaViagem = Q_Lista->fieldByName(QStringLiteral("ID_CTE_VIAGEM")).index();
    QHash<int, QString> numeros;
    for (int linha = 0; linha < grdLista->dataModel()->rowCount(); ++linha) {
        if (Q_Lista->rowValueAt(linha, colunaSel).toInt() != 1)
            continue;
        const int id = Q_Lista->rowValueAt(linha, colunaId).toInt();
        marcados.append({id, Q_Lista->rowValueAt(linha, colunaViagem).toInt()});
        numeros.insert(id, Q_Lista->rowValueAt(linha, Q_Lista->fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).index())
                               .toString());
    }
    QStringList desfeitos;
    for (const auto& [id, viagem] : marcados) {
        try {
            desfazerFaturamentoCTe(viagem, id);
        } catch (const std::exception& e) {
            remarcarSelecaoCTe(*selecao);
            QString mensagem = QStringLiteral("Não foi possível desfazer o faturamento do CTe %1: %2")
                                   .arg(numeros.value(id), platform::messageOf(e));
            mensagem += desfeitos.isEmpty()
                            ? QStringLiteral("\rNenhum CTe teve o faturamento desfeito.")
                            : QStringLiteral("\rCTe(s) com o faturamento já desfeito: ") + desfeitos.join(QStringLiteral(", ")) +
                                  QLatin1Char('.');
            throw platform::Error(mensagem);
        }
        desfeitos.append(numeros.value(id));
        m.exibirLog(QStringLiteral("CTe ") + numeros.value(id) + QStringLiteral(": faturamento desfeito."), cor::sucesso());
    }
    ui::information(QStringLiteral("Processamento Concluído!"));
    reabrirLista();
    LimpaClausulaIn(1);
    marcarLinhas([](int, int) { return 0; });
}

} // namespace edoc
