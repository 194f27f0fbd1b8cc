// The server-mode manager's purchase-order page (the notes of one cattle purchase order's
// settlements, their ticks and the selection they make) and the received-document page.
#include "edoc_frame/pagina_dfe.h"
#include "edoc_server/edoc_servidor_pagina_notas.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_grid.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"

#include <QPushButton>
#include <QTimeZone>

namespace {

QList<int> idsNotas(db::DataSet& dados)
{
    QList<int> lista;
    for (dados.first(); !dados.eof(); dados.next())
        lista << int(dados.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asInteger());
    return lista;
}

} // namespace

TEST_F(ServidorTest, AOrdemDeCompraListaAsNotasDosAcertosEMarcaAsQueAindaVaoSerEnviadas)
{
    // Order 70: a closed settlement with an authorised note and two still to send; the company
    // requires the collection guides and the order carries one.
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, SITUACAO) VALUES (1, 70, 'F')"));
    for (const int nota : {821, 822, 823})
        exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, ID_NOTA_FISCAL, TIPO) "
                            "VALUES (1, :nota, 'P')"),
             {{"nota", nota}});
    exec(QStringLiteral("INSERT INTO MERVA_PEC.PARAMETRO_ORDEM_COMPRA_GADO (CODIGO_EMPRESA, INFORMAR_GUIA_RECOLHIMENTO) "
                        "SELECT CODIGO_EMPRESA, 1 FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 821"));
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS (ID_ORDEM_COMPRA_GUIA_REC_ICMS, "
                        "ID_ORDEM_COMPRA_GADO, NUMERO_GUIA) VALUES (1, 70, '000123')"));
    edoc::PaginaNotasServidor* ordem = nullptr;
    modals.answer([&](QDialog&) {
        ordem = dynamic_cast<edoc::PaginaNotasServidor*>(&gerenciador().pagina(edoc::TipoPagina::OrdemCompra));
        EXPECT_TRUE(gerenciador().paginaAtiva(edoc::TipoPagina::OrdemCompra));
        EXPECT_EQ(ordem->Q_Lista->objectName(), QStringLiteral("Q_OrdemCompra"));
        EXPECT_EQ(idsNotas(*ordem->Q_Lista), (QList<int>{821, 822, 823}));
        EXPECT_TRUE(ordem->V_ExistGuiaRecolhimento);
        EXPECT_FALSE(ordem->V_ValidaSigSifApuracaoFechamentoAbate);
        // The note's id stays out of the grid.
        for (int coluna = 0; coluna < ordem->grid->dataModel()->columnCount(); ++coluna)
            EXPECT_NE(ordem->grid->dataModel()->fieldNameAt(coluna), QStringLiteral("ID_NOTA_FISCAL"));
        EXPECT_EQ(idsNotas(*gerenciador().selecionarNFe()), (QList<int>{822, 823}));
        EXPECT_EQ(gerenciador().Q_NFeSelecionada(), ordem->Q_NFeSelecionada);
        clica(gerenciador(), "b_InverterSelecao");
        EXPECT_EQ(idsNotas(*gerenciador().selecionarNFe()), QList<int>{821});
        clica(gerenciador(), "b_SelecionarTodos");
        EXPECT_EQ(idsNotas(*gerenciador().selecionarNFe()), (QList<int>{821, 822, 823}));
        clica(gerenciador(), "b_DesmarcarTodos");
        EXPECT_TRUE(gerenciador().selecionarNFe()->isEmpty());
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.CLAUSULA_IN WHERE CHAVE = 1")).toInt(), 0);
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarOrdemCompra(70);
    EXPECT_EQ(modals.pending(), 0);
    ASSERT_NE(ordem, nullptr);
    EXPECT_FALSE(ordem->V_ExistGuiaRecolhimento);
    EXPECT_TRUE(mensagens().isEmpty());

    // An order without notes: the warning only, no form.
    dialogs.answer(ui::Button::Ok);
    gerenciador().gerenciarOrdemCompra(71);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Nenhum documento eletrônico (Próprio) a ser gerenciado")});
}

// Order 70's authorised note 821 may not be cancelled while the order's slaughter tally is closed
// or ICMS collection guides are linked to it: the warning, and nothing reaches the server.
TEST_F(ServidorTest, ONotaDaOrdemDeCompraComAbateFechadoOuGuiaVinculadaNaoECancelada)
{
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, SITUACAO) VALUES (1, 70, 'F')"));
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, ID_NOTA_FISCAL, TIPO) VALUES (1, 821, 'P')"));
    exec(QStringLiteral("INSERT INTO MERVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, DATA_ABATE) "
                        "VALUES (10, TO_DATE('05/03/2026', 'DD/MM/YYYY'))"));
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO_LOTE (ID_ACERTO, ID_LOTE_ABATE) VALUES (1, 10)"));
    exec(QStringLiteral("INSERT INTO MERVA_PCP.SIGSIF_APURACAO_ABATE (ID_SIGSIF_APURACAO_ABATE, DATA_ABATE, "
                        "FECHAMENTO_DATA, SITUACAO) VALUES (3, TO_DATE('05/03/2026', 'DD/MM/YYYY'), NULL, 'P')"));
    exec(QStringLiteral("INSERT INTO MERVA_PCP.SIGSIF_APURACAO_ABATE_LOTE (ID_SIGSIF_APURACAO_ABATE, ID_LOTE_ABATE) "
                        "VALUES (3, 10)"));
    exec(QStringLiteral("INSERT INTO MERVA_PEC.PARAMETRO_ORDEM_COMPRA_GADO (CODIGO_EMPRESA, INFORMAR_GUIA_RECOLHIMENTO) "
                        "SELECT CODIGO_EMPRESA, 1 FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 821"));
    struct Caso
    {
        bool abateFechado;
        bool guia;
        QString aviso; // empty: the checks pass and the question is asked (answered No)
    };
    const Caso casos[] = {
        {true, false,
         QStringLiteral("aviso: Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de "
                        "Abate SIGSIF. Caso seja necessário reabra a apuração.!")},
        {false, true,
         QStringLiteral("aviso: Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) "
                        "possui(em) Guia(s) de Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia "
                        "Recolhimento ICMS Antes de prosseguir com o cancelamento.")},
        {false, false, QString()},
    };
    for (const Caso& caso : casos) {
        exec(QStringLiteral("UPDATE MERVA_PCP.SIGSIF_APURACAO_ABATE SET FECHAMENTO_DATA = %1")
                 .arg(caso.abateFechado ? QStringLiteral("SYSDATE") : QStringLiteral("NULL")));
        exec(QStringLiteral("DELETE FROM MERVA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS"));
        if (caso.guia)
            exec(QStringLiteral("INSERT INTO MERVA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS (ID_ORDEM_COMPRA_GUIA_REC_ICMS, "
                                "ID_ORDEM_COMPRA_GADO, NUMERO_GUIA) VALUES (1, 70, '000123')"));
        const qsizetype antes = mensagens().size();
        modals.answer([&](QDialog&) {
            auto& ordem = dynamic_cast<edoc::PaginaNotasServidor&>(gerenciador().pagina(edoc::TipoPagina::OrdemCompra));
            clica(gerenciador(), "b_InverterSelecao"); // note 821 alone
            if (caso.aviso.isEmpty()) {
                dialogs.answer(ui::Button::No);
                ordem.cancelar();
            } else {
                dialogs.answer(ui::Button::Ok);
                EXPECT_THROW(ordem.cancelar(), platform::Abort);
            }
            return int(QDialog::Accepted);
        });
        gerenciador().gerenciarOrdemCompra(70);
        const QStringList vistas = mensagens().mid(antes);
        ASSERT_EQ(vistas.size(), 1);
        if (caso.aviso.isEmpty())
            EXPECT_EQ(vistas.first(), QStringLiteral("confirmação: Deseja realmente Cancelar esta(s) NFe(s)?"));
        else
            EXPECT_EQ(vistas.first(), caso.aviso);
    }
    EXPECT_TRUE(pedidos(QStringLiteral("nfe/cancela")).isEmpty());
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 821")).toString(),
              QStringLiteral("A"));
}

TEST_F(ServidorTest, AEmissaoDaOrdemDeCompraNoRelogioDoEstadoDaEmpresa)
{
    const QDateTime gravada(QDate(2024, 3, 5), QTime(14, 7, 9));
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, SITUACAO) VALUES (1, 70, 'F')"));
    exec(QStringLiteral("INSERT INTO MERVA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, ID_NOTA_FISCAL, TIPO) VALUES (1, 821, 'P')"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET DATA_EMISSAO = :D WHERE ID_NOTA_FISCAL = 821"), {{"D", gravada}});
    exec(QStringLiteral("UPDATE MERVA_FIS.EMPRESA SET UF = 'AC' WHERE CODIGO_EMPRESA = "
                        "(SELECT CODIGO_EMPRESA FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 821)"));
    const QString noAcre = QDateTime(gravada.date(), gravada.time(), QTimeZone::systemTimeZone())
                               .toTimeZone(QTimeZone(-5 * 3600))
                               .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    int mostras = 0;
    modals.answer([&](QDialog&) {
        ++mostras;
        auto* grade = gerenciador().findChild<ui::DBGrid*>(QStringLiteral("DBTVOrdemCompra"));
        EXPECT_NE(grade, nullptr);
        if (!grade)
            return int(QDialog::Accepted);
        const ui::DataSetModel& modelo = *grade->dataModel();
        const QModelIndex celula = modelo.index(0, modelo.columnNamed(QStringLiteral("DBTVOrdemCompraDATA_EMISSAO")));
        EXPECT_EQ(modelo.data(celula, Qt::DisplayRole).toString(), noAcre);
        EXPECT_EQ(modelo.data(celula, Qt::EditRole).toDateTime(), gravada);
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarOrdemCompra(70);
    EXPECT_EQ(mostras, 1) << mensagens().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorTest, UmaNotaImportadaAbreNaPaginaDeDocumentosRecebidos)
{
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_FISCAL, IMPORTADA, "
                        "ESPECIE, SITUACAO_IMPORTACAO) VALUES (77, 822, 1, 'cte', 'O')"));
    gerenciador().fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    modals.answer([&](QDialog&) {
        EXPECT_TRUE(gerenciador().paginaAtiva(edoc::TipoPagina::DFe));
        auto& dfe = dynamic_cast<edoc::PaginaDFe&>(gerenciador().pagina(edoc::TipoPagina::DFe));
        EXPECT_EQ(idsNotas(*dfe.Q_NotasDestinadas), QList<int>{822});
        EXPECT_FALSE(controle<QPushButton>(gerenciador(), "btnEnvia")->isVisibleTo(&gerenciador()));
        EXPECT_TRUE(controle<QPushButton>(gerenciador(), "btnImprime")->isVisibleTo(&gerenciador()));
        return int(QDialog::Accepted);
    });
    const TNFe nota = gerenciador().gerenciarNFe(822);
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_EQ(nota.id_nota, 822);
    EXPECT_EQ(nota.descricao_situacao, QStringLiteral("Ag. Análise"));

    // A note of the company's own is not a received document: it opens on the NF-e page.
    modals.answer([&](QDialog&) {
        EXPECT_TRUE(gerenciador().paginaAtiva(edoc::TipoPagina::NFe));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(gerenciador().gerenciarNFe(821).id_nota, 821);
}
