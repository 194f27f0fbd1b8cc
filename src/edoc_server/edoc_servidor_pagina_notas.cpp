#include "edoc_server/edoc_servidor_pagina_notas.h"

#include "edoc_companions/horarios_grade.h"
#include "edoc_frame/cancelamento_selecao_nfe.h"
#include "edoc_frame/moldura_edoc.h"

#include "edoc_core/nfe/boletos_notas_servidor.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/email_documento_servidor.h"
#include "edoc_core/email_transportadora.h"
#include "edoc_core/rotinas_documentos.h"
#include "edoc_frame/observacoes_notas.h"
#include "edoc_frame/pagina_notas_sql.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace edoc {

namespace {

const QString kIdNota = QStringLiteral("ID_NOTA_FISCAL");

// The columns both lists show; `selecao` is the tick a row starts with.
QString colunasNotas(const char* tag, const char* selecao)
{
    return QStringLiteral("SELECT /*PRG#%1*/ %2 SEL,\n"
                          "       N.ID_NOTA_FISCAL, N.SERIE, 'NFE' ESPECIE, N.NUMERO_DOCUMENTO, N.SITUACAO,\n"
                          "       SUBSTR(MERVA_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
                          "       N.NOME_DEST, N.VALOR_TOTAL, N.PESO_BRUTO, N.CHAVE_ACESSO, N.CODIGO_EMPRESA,\n"
                          "       N.FORMA_EMISSAO, N.ID_ENTIDADE_DEST, N.SEQUENCIAL_NOTA, N.TIPO_DOCUMENTO")
        .arg(QLatin1String(tag), QLatin1String(selecao));
}

QString sqlNota()
{
    // The cancellation group of the page reads the protocol, date and justification.
    return colunasNotas("5300", "1") +
           QStringLiteral(", 'Não' REENTREGA,\n"
                          "       (SELECT X.PROTOCOLO_CANCELAMENTO || ' - ' ||\n"
                          "               TO_CHAR(X.DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS')\n"
                          "          FROM MERVA_NFE.NOTA_FISCAL_NFE X WHERE X.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL)\n"
                          "       PROTOCOLO_CANCELAMENTO, N.DATA_CANCELAMENTO, N.JUSTIFICATIVA_CANCELAMENTO,\n"
                          "       MERVA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(N.SEQUENCIAL_NOTA) LINHA_DIGITAVEL\n"
                          "  FROM MERVA_NFE.NOTA_FISCAL N\n"
                          " WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
}

QString sqlRomaneio()
{
    return colunasNotas("5301", "DECODE(N.SITUACAO, 'P', 1, 'D', 1, 0)") +
           QStringLiteral(",\n"
                          "       S.SEQUENCIAL_ROMANEIO, S.SEQUENCIAL_PEDIDO, S.SEQUENCIAL_NOTA_SAIDA, P.NUMERO_PEDIDO,\n"
                          "       DECODE(P.REENTREGA, 'S', 'Sim', 'Não') REENTREGA,\n"
                          "       (SELECT X.DATA_HORA_SAIDA FROM MERVA_NFE.NOTA_FISCAL_NFE X\n"
                          "         WHERE X.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) DATA_SAIDA_ENTRADA,\n"
                          "       (SELECT COUNT(1) FROM MERVA_MAT.NOTA_SAIDA S2\n"
                          "          JOIN MERVA_VEN.PEDIDO P2 ON P2.SEQUENCIAL_PEDIDO = S2.SEQUENCIAL_PEDIDO\n"
                          "         WHERE P2.REENTREGA = 'S'\n"
                          "           AND S2.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C\n"
                          "                                           WHERE C.CHAVE = 14)) QTDE_REENTREGA\n"
                          "  FROM MERVA_MAT.NOTA_SAIDA S\n"
                          "  JOIN MERVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL\n"
                          "  LEFT JOIN MERVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO\n"
                          " WHERE S.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 14)\n"
                          " ORDER BY S.SEQUENCIAL_ROMANEIO, N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");
}

QString sqlSelecionadas()
{
    // The cancellation dialog keeps its per-note working values (reception, destination order) in
    // these rows and reads the order's reader-boarded items.
    return colunasNotas("5302", "1") +
           QStringLiteral(",\n"
                          "       MERVA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(N.SEQUENCIAL_NOTA) LINHA_DIGITAVEL,\n"
                          "       0 ID_RECEPCAO_PRODUTO, 0 SEQUENCIAL_PEDIDO_DESTINO, 0 FINALIZADA_TRANFERENCIA_PEDIDO,\n"
                          "       0 BOTAO_TRANFERENCIA_PEDIDO,\n"
                          "       (SELECT COUNT(DISTINCT I.SEQUENCIAL_PEDIDO) FROM MERVA_MAT.NOTA_SAIDA S\n"
                          "          JOIN MERVA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO\n"
                          "         WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL AND I.MODO_EMBARQUE = 'L') QTD_ITENS_LEITOR,\n"
                          "       (SELECT MAX(S.SEQUENCIAL_PEDIDO) FROM MERVA_MAT.NOTA_SAIDA S\n"
                          "         WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) SEQUENCIAL_PEDIDO\n"
                          "  FROM MERVA_NFE.NOTA_FISCAL N\n"
                          " WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM MERVA.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
                          " ORDER BY N.DATA_EMISSAO, N.SERIE, N.NUMERO_DOCUMENTO");
}

} // namespace

PaginaNotasServidor::PaginaNotasServidor(IMolduraManager& moldura, TipoPagina tipo, QWidget* aba)
    : PaginaEdoc(moldura, tipo, aba), Q_Lista(new db::Query(this)), DS_Lista(new ui::DataSource(this)),
      grid(new ui::DBGrid(aba)), Q_NFeSelecionada(new db::Query(this)), Q_Observacoes(new db::Query(this)),
      DS_Observacoes(new ui::DataSource(this))
{
    Q_Observacoes->setObjectName(QStringLiteral("Q_Observacoes"));
    Q_Observacoes->setSqlText(sql_nfe::observacoes());
    // The dialog edits the text in the cache and writes it itself to every selected note.
    Q_Observacoes->setCachedUpdates(true);
    DS_Observacoes->setObjectName(QStringLiteral("DS_Observacoes"));
    DS_Observacoes->setDataSet(Q_Observacoes);
    const bool compra = tipo == TipoPagina::OrdemCompra;
    Q_Lista->setObjectName(compra ? QStringLiteral("Q_OrdemCompra")
                           : romaneio() ? QStringLiteral("Q_Romaneio")
                                        : QStringLiteral("Q_NFe"));
    Q_Lista->setSqlText(compra ? sql_nfe::ordemCompra() : romaneio() ? sqlRomaneio() : sqlNota());
    Q_Lista->setCachedUpdates(true);
    Q_Lista->afterOpen = [](db::DataSet& d) {
        d.fieldByName(QStringLiteral("VALOR_TOTAL")).setDisplayFormat(QStringLiteral("#,0.00"));
        if (db::Field* peso = d.findField(QStringLiteral("PESO_BRUTO")))
            peso->setDisplayFormat(QStringLiteral("#,0.000"));
    };
    if (romaneio())
        Q_Lista->afterScroll = [this](db::DataSet& lista) { Q_RomaneioAfterScroll(lista); };
    Q_NFeSelecionada->setObjectName(QStringLiteral("Q_NFeSelecionada"));
    Q_NFeSelecionada->setSqlText(sqlSelecionadas());
    // Ticks and the cancellation dialog's working values never reach the database.
    Q_NFeSelecionada->setCachedUpdates(true);
    DS_Lista->setDataSet(Q_Lista);
    grid->setObjectName(compra ? QStringLiteral("DBTVOrdemCompra")
                        : romaneio() ? QStringLiteral("DBTVRomaneio")
                                     : QStringLiteral("cxGridNFe"));
    grid->setDataSource(DS_Lista);
    using Coluna = ui::DataSetModel::ColumnDef;
    QList<Coluna> colunas;
    const std::pair<const char*, const char*> camposNotas[] = {
        {"SEL", "✓"},          {"SERIE", "Série"},        {"ESPECIE", "Esp"},     {"NUMERO_DOCUMENTO", "Documento"},
        {"ID_NOTA_FISCAL", "ID"}, {"SITUACAO_NOTA", "Situação"}, {"NOME_DEST", "Destinatário"},
        {"VALOR_TOTAL", "Valor Total"}, {"PESO_BRUTO", "Peso Bruto"}, {"REENTREGA", "Reentrega"},
        {"CHAVE_ACESSO", "Chave Acesso"},
    };
    // The purchase order's notes: entries, returns and complements of its settlements; the note's
    // id stays out of sight.
    const std::pair<const char*, const char*> camposOrdemCompra[] = {
        {"SEL", "✓"},           {"TIPO", "Tipo"},           {"SERIE", "Série"},     {"ESPECIE", "Esp"},
        {"NUMERO_DOCUMENTO", "Documento"}, {"SITUACAO_NOTA", "Situação"}, {"MODO", "Modo"},
        {"NOME_DEST", "Destinatário"}, {"DATA_EMISSAO", "Emissão"}, {"VALOR_TOTAL", "Valor Total"},
        {"CHAVE_ACESSO", "Chave Acesso"},
    };
    const auto adicionar = [&](const auto& campos) {
        for (const auto& [campo, titulo] : campos) {
            Coluna c;
            c.name = grid->objectName() + QLatin1String(campo);
            c.fieldName = QLatin1String(campo);
            c.title = QString::fromUtf8(titulo);
            c.tick = c.fieldName == QLatin1String("SEL");
            colunas << c;
        }
    };
    if (compra)
        adicionar(camposOrdemCompra);
    else
        adicionar(camposNotas);
    grid->setColumns(colunas);
    edoc::horariosDaGradeNoEstado(*grid, {QStringLiteral("DATA_EMISSAO")});
    if (lista()) {
        btnObservacoes = new QPushButton(QStringLiteral("Observações"), aba);
        btnObservacoes->setObjectName(romaneio() ? QStringLiteral("btnObservacoesRomaneio")
                                                 : QStringLiteral("btnObservacoesCompraGado"));
        btnObservacoes->setAutoDefault(false);
        static_cast<QVBoxLayout*>(aba->layout())->addWidget(btnObservacoes, 0, Qt::AlignLeft);
        ui::connectGuarded(btnObservacoes, &QPushButton::clicked, this, &PaginaNotasServidor::observacoes);
    }
    if (tipo == TipoPagina::Romaneio) {
        btnDesfazer = new QPushButton(QStringLiteral("Desfazer Faturamento"), aba);
        btnDesfazer->setObjectName(QStringLiteral("btnDesfazer"));
        btnDesfazer->setAutoDefault(false);
        static_cast<QVBoxLayout*>(aba->layout())->addWidget(btnDesfazer, 0, Qt::AlignLeft);
        ui::connectGuarded(btnDesfazer, &QPushButton::clicked, this, &PaginaNotasServidor::btnDesfazerClick);
    }
    static_cast<QVBoxLayout*>(aba->layout())->addWidget(grid, 1);
}

void PaginaNotasServidor::observacoes()
{
    abrirObservacoesNotas(*selecionarNFe(), *Q_Observacoes, DS_Observacoes, moldura().gerenciador(), aba()->window());
}

QAbstractButton* PaginaNotasServidor::botaoObservacao() const
{
    return btnObservacoes;
}

void PaginaNotasServidor::btnDesfazerClick()
{
    selecionarNFe();
    desfazerFaturamento(V_QtdeReentradaSelecionado);
    Q_Lista->close();
    Q_Lista->open();
}

PaginaNotasServidor::~PaginaNotasServidor() = default;

void PaginaNotasServidor::Q_RomaneioAfterScroll(db::DataSet& romaneio)
{
    exibirRomaneioDaLinha(romaneio, v_sequencial_romaneio_selecionado);
}

bool PaginaNotasServidor::abrir(int id)
{
    v_sequencial_romaneio_selecionado = 0;
    moldura().exibirBotao(BotaoManager::Selecao, lista());
    // The load lists' grid goes to a spreadsheet, as in the kit mode.
    moldura().exibirBotao(BotaoManager::ExportaRomaneio, romaneio());
    if (ordemCompra())
        moldura().exibirBotao(BotaoManager::Comprovante, false);
    V_ValidaSigSifApuracaoFechamentoAbate = false;
    V_ExistGuiaRecolhimento = false;
    Q_Lista->close();
    if (ordemCompra())
        Q_Lista->paramByName(QStringLiteral("id_ordem_compra_gado")).setAsInteger(id);
    else if (!romaneio())
        Q_Lista->paramByName(kIdNota).setAsInteger(id);
    Q_Lista->open();
    if (Q_Lista->isEmpty()) {
        ui::warning(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"));
        return false;
    }
    if (ordemCompra()) {
        V_ValidaSigSifApuracaoFechamentoAbate = verificarApuracaoSigSifFechada(id);
        V_ExistGuiaRecolhimento =
            verificarGuiaRecolhimento(id, Q_Lista->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat());
    }
    return true;
}

void PaginaNotasServidor::aoFechar()
{
    V_ValidaSigSifApuracaoFechamentoAbate = false;
    V_ExistGuiaRecolhimento = false;
}

TNFe PaginaNotasServidor::resultadoNFe() const
{
    TNFe nota;
    if (lista() || !Q_Lista->active() || Q_Lista->isEmpty())
        return nota;
    // The note as it stands after the form closed.
    db::Query agora;
    agora.setSqlText(sqlNota());
    agora.paramByName(kIdNota).setAsInteger(int(Q_Lista->fieldByName(kIdNota).asInteger()));
    agora.open();
    nota.id_nota = int(agora.fieldByName(kIdNota).asInteger());
    nota.situacao = agora.fieldByName(QStringLiteral("SITUACAO")).asString();
    nota.descricao_situacao = agora.fieldByName(QStringLiteral("SITUACAO_NOTA")).asString();
    return nota;
}

db::DataSet* PaginaNotasServidor::queryPrincipal() const
{
    return Q_Lista;
}

QAbstractItemView* PaginaNotasServidor::grade() const
{
    return grid;
}

db::Query* PaginaNotasServidor::selecionarNFe()
{
    LimpaClausulaIn(1);
    LimpaClausulaIn(10);
    V_QtdeReentradaSelecionado = 0;
    if (Q_Lista->active() && !Q_Lista->isEmpty()) {
        Q_Lista->checkBrowseMode();
        if (!lista()) {
            InsereClausulaIn(1, Q_Lista->fieldByName(kIdNota).asFloat());
        } else {
            const int id = Q_Lista->fieldByName(kIdNota).index();
            const int sel = Q_Lista->fieldByName(QStringLiteral("SEL")).index();
            const db::Field* reentrega = Q_Lista->findField(QStringLiteral("REENTREGA"));
            for (int linha = 0; linha < grid->dataModel()->rowCount(); ++linha) {
                if (Q_Lista->rowValueAt(linha, sel).toInt() != 1)
                    continue;
                InsereClausulaIn(1, Q_Lista->rowValueAt(linha, id).toDouble());
                if (reentrega && Q_Lista->rowValueAt(linha, reentrega->index()).toString() == QLatin1String("Sim"))
                    ++V_QtdeReentradaSelecionado;
            }
        }
    }
    Q_NFeSelecionada->close();
    Q_NFeSelecionada->open();
    return Q_NFeSelecionada;
}

void PaginaNotasServidor::reenviarEmail()
{
    IMolduraManager& m = moldura();
    db::Query& selecao = *selecionarNFe();
    QStringList fora;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const QString situacao = selecao.fieldByName(QStringLiteral("SITUACAO")).asString();
        if (!situacao.startsWith(QLatin1Char('A')) && !situacao.startsWith(QLatin1Char('C')))
            fora << selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
    }
    if (!fora.isEmpty()) {
        ui::warning(QStringLiteral("Para a(s) nota(s) ") + fora.join(QLatin1Char(',')) +
                    QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail "
                                   "de notas fiscais Autorizadas ou Canceladas! "));
        throw platform::Abort();
    }
    if (selecao.isEmpty()) {
        ui::warning(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "));
        throw platform::Abort();
    }
    if (ui::confirmation(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?")) == ui::Button::Yes) {
        m.limparLog();
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            DocumentoEmail documento;
            documento.chave = selecao.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
            documento.numero = selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).asString();
            documento.nome = selecao.fieldByName(QStringLiteral("NOME_DEST")).asString();
            documento.entidade = selecao.fieldByName(QStringLiteral("ID_ENTIDADE_DEST")).asFloat();
            enviarEmailDocumento(TipoEmailDocumento::NFe, m.clienteManager(), m, documento);
        }
    }
    // The slips' e-mail is asked whatever the first answer was.
    if (m.parametros().active() &&
        m.parametros().fieldByName(QStringLiteral("ENVIAR_EMAIL_BOLETO")).asInteger() == 1 &&
        ui::confirmation(QStringLiteral("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?")) ==
            ui::Button::Yes) {
        m.limparLog();
        db::Query& notas = *selecionarNFe();
        gerarBoletosLocais(notas, TOperacaoBoleto::opReenviar, tipoRemessaNotas(notas), m);
    }
}

QList<int> PaginaNotasServidor::verificaSelecaoCancelamento(db::Query& selecao)
{
    // The NF-e mode list of the server mode offers no SCAN entry.
    RegrasCancelamentoNFe regras;
    regras.quebraLinha = QStringLiteral("\r");
    // What the purchase-order page found when it opened: a closed slaughter tally or linked ICMS
    // guides forbid cancelling its notes, as in the kit mode.
    regras.abateFechado = [this] { return V_ValidaSigSifApuracaoFechamentoAbate; };
    regras.guiaRecolhimento = [this] { return V_ExistGuiaRecolhimento; };
    QList<int> cancelaveis;
    for (const double id : verificarSelecaoCancelamentoNFe(selecao, regras).cancelaveis)
        cancelaveis << int(id);
    return cancelaveis;
}

void PaginaNotasServidor::marcar(const std::function<int(int atual)>& valor, bool reabrir)
{
    if (!lista() || !Q_Lista->active())
        return;
    if (reabrir) {
        Q_Lista->close();
        Q_Lista->open();
    }
    QList<int> ids;
    const int coluna = Q_Lista->fieldByName(kIdNota).index();
    for (int linha = 0; linha < grid->dataModel()->rowCount(); ++linha)
        ids << Q_Lista->rowValueAt(linha, coluna).toInt();
    Q_Lista->disableControls();
    const auto libera = qScopeGuard([this] { Q_Lista->enableControls(); });
    db::Field& sel = Q_Lista->fieldByName(QStringLiteral("SEL"));
    for (const int id : ids) {
        // Rows are told apart by the note's id.
        if (!Q_Lista->locate(kIdNota, id))
            continue;
        Q_Lista->edit();
        sel.setAsInteger(valor(int(sel.asInteger())));
        Q_Lista->post();
    }
}

void PaginaNotasServidor::selecionarTodos()
{
    if (!lista() || !Q_Lista->active())
        return;
    // Only the romaneio offers to stop at the first 50 notes.
    if (romaneio() && grid->dataModel()->rowCount() > 50 &&
        ui::confirmation(QStringLiteral("Deseja selecionar apenas as 50 primeiras NFe´s ?"),
                         ui::Buttons(ui::Button::Yes) | ui::Button::No, QStringLiteral("Atenção")) == ui::Button::Yes) {
        marcar([](int) { return 0; }, true);
        int marcadas = 0;
        marcar([&marcadas](int) { return marcadas++ < 50 ? 1 : 0; }, false);
        return;
    }
    marcar([](int) { return 1; }, true);
}

void PaginaNotasServidor::desmarcarTodos()
{
    marcar([](int) { return 0; }, true);
}

void PaginaNotasServidor::inverterSelecao()
{
    marcar([](int atual) { return atual == 1 ? 0 : 1; }, false);
}

void PaginaNotasServidor::EnviarEmailTransportadora()
{
    if (!romaneio())
        return PaginaEdoc::EnviarEmailTransportadora();
    ::EnviarEmailTransportadora(*selecionar(), moldura());
}

} // namespace edoc
