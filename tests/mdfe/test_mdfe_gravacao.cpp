/*
 * Drives the posting of a manifest from the list and from the editor opened over it, then compares
 * the messages, the dataset state and the stored row. The editor works on the list's own dataset,
 * so a test can fill fields from inside the open dialog and the save button posts that same row.
 * Handlers for the dialog and replies to message boxes are queued before the action that needs
 * them, and the handler's checks run while the editor is still open. Posts made outside the editor
 * go through a guarded call, after which the test goes on to look at what a refused post left
 * behind.
 */
#include "forms/U_NumEdit.h"
#include "mdfe/U_MDFeDetalhe.h"
#include "mdfe_fixture.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"

#include <QApplication>
#include <QLayout>
#include <QToolButton>
#include <functional>

namespace {

class GravacaoTest : public MDFeTest
{
protected:
    // Reaches the list's current row, whether it is being inserted, edited or browsed. The
    // reference follows the dataset, so call vaiPara first when a given manifest is meant.
    db::Field& campo(const char* nome) { return lista().MainTable->fieldByName(QLatin1String(nome)); }

    // Posts the list's current row as any poster would, inside the event wrapper.
    void grava()
    {
        // A refused post has to end inside the wrapper, because the tests carry on after it to
        // read the messages and the state.
        ui::runGuarded([this] { lista().MainTable->post(); });
    }

    // Reads the column with its own query instead of the dataset, so it shows what was really
    // stored. A column name cannot be bound and is put into the text, so pass only literals; the
    // id is bound.
    QVariant noBanco(const char* coluna, int idMdfe)
    {
        return valor(
            QStringLiteral("SELECT %1 FROM MERVA_FIS.MDFE WHERE ID_MDFE = :id").arg(QLatin1String(coluna)),
            {{"id", idMdfe}});
    }
};

} // namespace

TEST_F(GravacaoTest, ANewManifestStartsWithItsDefaults)
{
    TF_MDFe& tela = abreLista();
    // Two seconds of slack on each side absorb a timestamp kept without fractions: started at
    // 10:00:05.700, a value cut to 10:00:05.000 still lies above the bound of 10:00:03.700.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
    // The defaults have to be checked in here, while the row is still being inserted; once the
    // dialog is rejected the row is gone.
    modals.answer([&](QDialog& dialogo) {
        EXPECT_EQ(&dialogo, F_MDFeDetalhe.data());
        EXPECT_EQ(tela.MainTable->state(), db::DataSetState::Insert);
        // The key is already there before any post, and lies well above the ids 1 to 10 that the
        // list starts with.
        EXPECT_GE(campo("ID_MDFE").asInteger(), 100);
        // Values are compared as text so that numeric and character columns fit one table; it also
        // tells "01" from "1".
        const struct
        {
            const char* campo;
            QString texto;
        } esperados[] = {
            {"CODIGO_EMPRESA", QStringLiteral("1")},
            {"ORIGEM", QStringLiteral("M")},
            {"SITUACAO_FECHAMENTO", QStringLiteral("A")},
            {"SITUACAO_MDFE", QStringLiteral("D")},
            {"TIPO_EMITENTE", QStringLiteral("1")},
            {"ESPECIE", QStringLiteral("MDF")},
            {"SITUACAO_DESCRICAO", QStringLiteral("Aberto")},
            {"SELECAO", QStringLiteral("0")},
            {"MODALIDADE_TRANSPORTE", QStringLiteral("1")},
            {"FORMA_EMISSAO", QStringLiteral("1")},
            {"DESC_FORMA_EMISSAO", QStringLiteral("Normal")},
            {"PROCESSO_EMISSAO", QStringLiteral("0")},
            {"PROCESSO_EMISSAO_VERSAO", QStringLiteral("3.00")},
            {"TOTAL_QUANTIDADE_CTE", QStringLiteral("0")},
            {"TOTAL_QUANTIDADE_CT", QStringLiteral("0")},
            {"TOTAL_QUANTIDADE_NFE", QStringLiteral("0")},
            {"TOTAL_QUANTIDADE_NF", QStringLiteral("0")},
            {"TOTAL_VALOR_MERCADORIA_TRANSP", QStringLiteral("0")},
            {"TOTAL_PESO_BRUTO_CARGA", QStringLiteral("0")},
            {"TOTAL_UNIDADE_MEDIDA_CARGA", QStringLiteral("01")},
            // The default "NS" is replaced by the editor's emitter load with the carrier's type.
            {"TIPO_TRANSPORTADOR", QStringLiteral("ETC")},
            {"TIPO_AMBIENTE", QStringLiteral("2")},
            {"USUARIO_CRIACAO", QStringLiteral("MERVA")},
        };
        for (const auto& e : esperados)
            EXPECT_EQ(campo(e.campo).asString(), e.texto) << e.campo;
        EXPECT_GE(campo("DATA_EMISSAO").asDateTime(), antes);
        EXPECT_LE(campo("DATA_EMISSAO").asDateTime(), QDateTime::currentDateTime().addSecs(2));
        // Departure must equal emission exactly, so both have to come from a single reading of the
        // clock, while the creation time may be a little later.
        EXPECT_EQ(campo("DATA_SAIDA").asDateTime(), campo("DATA_EMISSAO").asDateTime());
        EXPECT_GE(campo("DATA_CRIACAO").asDateTime(), campo("DATA_EMISSAO").asDateTime());
        return int(QDialog::Rejected);
    });
    tela.B_Novo->click();
    // Without this a dialog that never opened would pass unnoticed, since the checks in the
    // handler would simply not run.
    ASSERT_EQ(modals.records().size(), 1u);
    EXPECT_EQ(tela.MainTable->state(), db::DataSetState::Browse);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE")).toInt(), 12);
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(GravacaoTest, ACompanyWithoutTransmissionEnvironmentCannotStartAManifest)
{
    // Cleared before the list opens, so the value is missing at whatever moment the parameter is
    // read.
    exec(QStringLiteral(
        "UPDATE MERVA_NFE.PARAMETROS SET IDENTIFICACAO_AMBIENTE_MDFE = NULL WHERE CODIGO_EMPRESA = 1"));
    TF_MDFe& tela = abreLista();
    dialogs.answer(ui::Button::Ok);
    tela.B_Novo->click();
    EXPECT_EQ(mensagens(),
              QStringList{QStringLiteral("aviso: Atenção! Não foi possível obter a Identificação "
                                         "Ambiente de Transmissão do MDFe! Verifique nos parâmetros.")});
    // The refusal comes before the editor is shown and leaves no half-made row: the dataset is
    // back in browse and the list holds the same ten ids.
    EXPECT_TRUE(modals.records().empty());
    EXPECT_EQ(tela.MainTable->state(), db::DataSetState::Browse);
    EXPECT_EQ(idsListados(), QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(GravacaoTest, ANewManifestSavedThroughTheEditorIsStoredAndListed)
{
    TF_MDFe& tela = abreLista();
    // Filled in by the handler, as the key exists only after the insert; still zero after the
    // click, it would fail the check for 100 and reveal that the handler did not run.
    qint64 id = 0;
    modals.answer([&](QDialog&) {
        id = campo("ID_MDFE").asInteger();
        // These values satisfy the save checks. The product's key, description and GTIN are left
        // out on purpose: the post has to find them from code 1001, as the reads after the save
        // confirm.
        campo("EMITENTE_ID_ENTIDADE").setAsInteger(10);
        campo("SERIE").setAsString(QStringLiteral("001"));
        campo("NUMERO_MDFE").setAsInteger(111);
        campo("CODIGO_PRODUTO").setAsString(QStringLiteral("1001"));
        campo("ID_CLASSIFICACAO_FISCAL").setAsInteger(1);
        campo("TIPO_CARGA").setAsInteger(1);
        campo("CEP_INICIAL").setAsString(QStringLiteral("80010-000"));
        campo("CEP_FINAL").setAsString(QStringLiteral("83203-000"));
        F_MDFeDetalhe->B_Grava->click();
        return int(QDialog::Accepted);
    });
    tela.B_Novo->click();
    ASSERT_GE(id, 100);
    EXPECT_EQ(noBanco("ORIGEM", int(id)), QVariant(QStringLiteral("M")));
    EXPECT_EQ(noBanco("USUARIO_CRIACAO", int(id)), QVariant(QStringLiteral("MERVA")));
    EXPECT_EQ(noBanco("SQ_PRODUTO_PREDOMINANTE", int(id)).toInt(), 1);
    EXPECT_EQ(noBanco("PRODUTO_PREDOMINANTE", int(id)), QVariant(QStringLiteral("SOJA EM GRÃOS")));
    EXPECT_EQ(noBanco("GTIN", int(id)), QVariant(QStringLiteral("7891234567895")));
    EXPECT_EQ(idsListados().last(), int(id));
    EXPECT_TRUE(dialogs.records().empty()) << mensagens().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(GravacaoTest, EachSaveCheckStopsThePostWithItsMessageAndKeepsWhatWasTyped)
{
    TF_MDFe& tela = abreLista();
    struct Caso
    {
        // Names the case in a failure, since all of them run in one loop.
        const char* nome;
        std::function<void()> altera;
        // Compared in full, including the "erro" or "aviso" prefix that tells the kind of box and
        // any space at the end.
        QString mensagem;
    };
    // Each case spoils manifest 9 in one respect, except the one that lacks both classification
    // and cargo type: only the classification message may appear, which fixes the order of those
    // two checks. Zero counts as missing, and so does a postal code holding just the mask's
    // underscores and hyphen.
    const Caso casos[] = {
        {"emitente_inativo",
         [this] { exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 10")); },
         QStringLiteral(
             "erro: Atenção! Esse Emitente encontra-se inativado no Sistema. Verificar o Cadastro de "
             "Entidades! ")},
        {"produto_desconhecido", [this] { campo("CODIGO_PRODUTO").setAsString(QStringLiteral("9999")); },
         QStringLiteral("aviso: ATENÇÃO! Produto Predominante não localizado, por favor verifique!")},
        {"sem_produto",
         [this] {
             // A description of blanks counts as none. With real text, an empty code would be
             // accepted.
             campo("CODIGO_PRODUTO").clear();
             campo("PRODUTO_PREDOMINANTE").setAsString(QStringLiteral("  "));
         },
         QStringLiteral(
             "aviso: ATENÇÃO! É necessário informar o Produto Predominante, por favor verifique.")},
        {"sem_classificacao", [this] { campo("ID_CLASSIFICACAO_FISCAL").clear(); },
         QStringLiteral(
             "erro: Atenção! É Necessário Informar a Classificação Fiscal. Por favor Verifique! ")},
        {"classificacao_zero_e_sem_tipo_de_carga",
         [this] {
             campo("ID_CLASSIFICACAO_FISCAL").setAsInteger(0);
             campo("TIPO_CARGA").clear();
         },
         QStringLiteral(
             "erro: Atenção! É Necessário Informar a Classificação Fiscal. Por favor Verifique! ")},
        {"tipo_de_carga_zero", [this] { campo("TIPO_CARGA").setAsInteger(0); },
         QStringLiteral("erro: Atenção! É Necessário Informar o Tipo Carga. Por favor Verifique! ")},
        {"cep_inicial_so_com_o_separador",
         [this] { campo("CEP_INICIAL").setAsString(QStringLiteral("_____-___")); },
         QStringLiteral("erro: Atenção! É Necessário Informar o CEP Inicial. Por favor Verifique! ")},
        {"sem_cep_final", [this] { campo("CEP_FINAL").clear(); },
         QStringLiteral("erro: Atenção! É Necessário Informar o CEP Final. Por favor Verifique! ")},
    };
    for (const Caso& caso : casos) {
        vaiPara(9);
        tela.MainTable->edit();
        caso.altera();
        // Taken after the case has made its change, so the comparison after the post is with what
        // was typed, be it zero or null, and not with the stored value.
        const QVariant tipoCarga = campo("TIPO_CARGA").value();
        // Messages pile up over the loop. In the second round one is already recorded, so mid(1)
        // leaves just the new ones, and comparing whole lists also catches a second message.
        const size_t antes = dialogs.records().size();
        dialogs.answer(ui::Button::Ok);
        grava();
        EXPECT_EQ(mensagens().mid(int(antes)), QStringList{caso.mensagem}) << caso.nome;
        EXPECT_EQ(tela.MainTable->state(), db::DataSetState::Edit) << caso.nome;
        EXPECT_EQ(campo("TIPO_CARGA").value(), tipoCarga) << caso.nome;
        // Drops the refused edit so that the next case starts from the stored row.
        tela.MainTable->cancel();
        // Cancelling does not undo the first case's direct update of the emitter, which would
        // otherwise stay inactive for the cases that follow. For the others this changes nothing.
        exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET ATIVA = 1 WHERE ID_ENTIDADE = 10"));
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(GravacaoTest, AReleasedManifestPostsWithoutChecks)
{
    // The inactive emitter and the fields cleared below would each stop an open manifest; here
    // they are combined to show that none of the checks runs.
    exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 10"));
    TF_MDFe& tela = abreLista();
    vaiPara(7);
    tela.MainTable->edit();
    for (const char* nome : {"CODIGO_PRODUTO", "PRODUTO_PREDOMINANTE", "ID_CLASSIFICACAO_FISCAL",
                             "TIPO_CARGA", "CEP_INICIAL", "CEP_FINAL"})
        campo(nome).clear();
    grava();
    EXPECT_EQ(tela.MainTable->state(), db::DataSetState::Browse);
    EXPECT_TRUE(campo("PRODUTO_PREDOMINANTE").isNull());
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(GravacaoTest, ThePredominantProductIsLookedUpAtEveryPost)
{
    TF_MDFe& tela = abreLista();
    vaiPara(9);
    tela.MainTable->edit();
    campo("CODIGO_PRODUTO").setAsString(QStringLiteral("2002"));
    // The typed text must lose to the description found by code 2002, which also brings key 2 and
    // its GTIN.
    campo("PRODUTO_PREDOMINANTE").setAsString(QStringLiteral("digitado à mão"));
    grava();
    EXPECT_EQ(campo("SQ_PRODUTO_PREDOMINANTE").asInteger(), 2);
    EXPECT_EQ(campo("PRODUTO_PREDOMINANTE").asString(), QStringLiteral("MILHO EM GRÃOS"));
    EXPECT_EQ(campo("GTIN").asString(), QStringLiteral("7891234100016"));

    // A description without a code goes through and forgets the product's key.
    tela.MainTable->edit();
    campo("CODIGO_PRODUTO").clear();
    campo("PRODUTO_PREDOMINANTE").setAsString(QStringLiteral("Carga diversa"));
    grava();
    EXPECT_EQ(tela.MainTable->state(), db::DataSetState::Browse);
    // Key 2 from the previous post must not remain beside a description that no longer belongs to
    // that product.
    EXPECT_TRUE(campo("SQ_PRODUTO_PREDOMINANTE").isNull());
    EXPECT_EQ(campo("PRODUTO_PREDOMINANTE").asString(), QStringLiteral("Carga diversa"));
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(GravacaoTest, WhileTheEditorShowsItsStatesAreCopiedWhateverTheClosingState)
{
    TF_MDFe& tela = abreLista();
    const auto estado = [](const char* uf) {
        // The editor is given as parent, so nothing here deletes the query. It is left open on its
        // row, from which the post takes the state's code.
        auto* query = new db::Query(F_MDFeDetalhe.data());
        query->setSqlText(
            QStringLiteral("SELECT CODIGO_ORGAO_SEFAZ, UF FROM MERVA_MAT.ESTADO WHERE UF = :uf"));
        query->paramByName(QStringLiteral("uf")).setAsString(QString::fromLatin1(uf));
        query->open();
        return query;
    };
    F_MDFeDetalhe->Q_UFInicial = estado("SP");
    F_MDFeDetalhe->Q_UFFinal = estado("MT");

    // Outside the editor a post leaves them alone.
    vaiPara(7);
    tela.MainTable->edit();
    grava();
    // Still the manifest's own code 41, although the editor's query already stands on SP.
    EXPECT_EQ(campo("UF_CARREGAMENTO_INICIAL_CODIGO").asInteger(), 41);

    vaiPara(7);
    modals.answer([](QDialog&) {
        F_MDFeDetalhe->B_Grava->click();
        return int(QDialog::Accepted);
    });
    tela.B_Altera->click();
    // The same manifest saved from the open editor takes 35 for SP and 51 for MT, even though its
    // release exempts it from the save checks.
    EXPECT_EQ(noBanco("UF_CARREGAMENTO_INICIAL_CODIGO", 7).toInt(), 35);
    EXPECT_EQ(noBanco("UF_DESCARREGAMENTO_FINAL_COD", 7).toInt(), 51);
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(GravacaoTest, AMissingProductSendsTheFocusToTheEditorsProductEdit)
{
    TF_MDFe& tela = abreLista();
    // The post looks for the control through the editor's pointer, so the test builds one, binds
    // it to the product code and assigns it there. The second edit only gives the focus another
    // place to start from.
    auto* produto = new ui::DBEdit(F_MDFeDetalhe->clientArea());
    produto->setObjectName(QStringLiteral("edtProdutoPredominante"));
    produto->setDataSource(tela.DS_MainTable);
    produto->setDataField(QStringLiteral("CODIGO_PRODUTO"));
    auto* outro = new ui::DBEdit(F_MDFeDetalhe->clientArea());
    outro->setDataSource(tela.DS_MainTable);
    outro->setDataField(QStringLiteral("PRODUTO_PREDOMINANTE"));
    F_MDFeDetalhe->clientArea()->layout()->addWidget(produto);
    F_MDFeDetalhe->clientArea()->layout()->addWidget(outro);
    F_MDFeDetalhe->edtProdutoPredominante = produto;

    vaiPara(9);
    modals.answer([&](QDialog& dialogo) {
        // Qt reports a focus widget only within the active window, and a test run may not activate
        // the dialog by itself.
        QApplication::setActiveWindow(&dialogo);
        campo("CODIGO_PRODUTO").setAsString(QStringLiteral("9999"));
        outro->setFocus();
        dialogs.answer(ui::Button::Ok);
        grava();
        EXPECT_EQ(mensagens().size(), 1);
        EXPECT_EQ(QApplication::focusWidget(), produto);

        // With the focus already there, the post stops without a word.
        grava();
        // No reply was queued for this post: the count staying at one shows that the unknown code
        // was refused silently.
        EXPECT_EQ(mensagens().size(), 1);
        EXPECT_EQ(tela.MainTable->state(), db::DataSetState::Edit);

        // A product that is missing altogether is always announced.
        campo("CODIGO_PRODUTO").clear();
        // With code and description both empty the message comes although the focus is already on
        // the product edit, hence the new reply queued next.
        campo("PRODUTO_PREDOMINANTE").clear();
        dialogs.answer(ui::Button::Ok);
        grava();
        EXPECT_EQ(mensagens().size(), 2);
        return int(QDialog::Rejected);
    });
    tela.B_Altera->click();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}
