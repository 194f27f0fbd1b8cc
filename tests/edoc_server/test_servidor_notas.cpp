// The server-mode manager's note pages: the romaneio's notes handed over in key list 14 and the
// single note of gerenciarNFe, their ticks and the selection they make.
#include "edoc_core/impressao_boleto.h"
#include "edoc_server/edoc_servidor_pagina_notas.h"
#include "frame/U_MERVA.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "servidor_fixture.h"
#include "support/boletos_gravados.h"
#include "support/controles_janela.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>

namespace {

QList<int> ids(db::DataSet& dados, const char* campo = "ID_NOTA_FISCAL")
{
    QList<int> lista;
    for (dados.first(); !dados.eof(); dados.next())
        lista << int(dados.fieldByName(QLatin1String(campo)).asInteger());
    return lista;
}

} // namespace

TEST_F(ServidorTest, ORomaneioListaSuasNotasEMarcaAsQueAindaVaoSerEnviadas)
{
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 821);
    modals.answer([&](QDialog&) {
        auto& romaneio = dynamic_cast<edoc::PaginaNotasServidor&>(gerenciador().pagina(edoc::TipoPagina::Romaneio));
        EXPECT_EQ(ids(*romaneio.Q_Lista), (QList<int>{821, 822, 823}));
        db::Query* selecao = romaneio.selecionarNFe();
        EXPECT_EQ(ids(*selecao), (QList<int>{822, 823}));
        EXPECT_EQ(romaneio.V_QtdeReentradaSelecionado, 1);
        // What the cancellation dialog reads of the manager.
        const IGerenciadorCancelamento& dialogo = gerenciador();
        EXPECT_EQ(dialogo.Q_NFeSelecionada(), romaneio.Q_NFeSelecionada);
        EXPECT_TRUE(dialogo.TabSheetRomaneioVisivel());
        clica(gerenciador(), "b_InverterSelecao");
        EXPECT_EQ(ids(*romaneio.selecionarNFe()), QList<int>{821});
        EXPECT_EQ(romaneio.V_QtdeReentradaSelecionado, 0);
        // An authorised note is not sent again.
        dialogs.answer(ui::Button::Ok);
        clica(gerenciador(), "btnEnvia");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Atenção! Somente é permitido enviar NFe em Digitação!\r"
                                                      "Utilize o botão resolver caso tenha NFe em Processamento.")});
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.CLAUSULA_IN WHERE CHAVE = 14")).toInt(), 0);
    EXPECT_TRUE(pedidos(QStringLiteral("nfe/envia")).isEmpty());
}

// The selection carries the digitable line of each note's slip (null for a note without one).
TEST_F(ServidorTest, ASelecaoTrazALinhaDigitavelDoBoletoDeCadaNota)
{
    const QString linha = QStringLiteral("23790.12345 60000.000005 00001.234505 1 10160000123456");
    exec(
        QStringLiteral(
            "INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, LINHA_DIGITAVEL_BOLETO) "
            "VALUES (98221, 100, :L)"),
        {{"L", linha}});
    exec(QStringLiteral("INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                        "SEQUENCIAL_NOTA_SAIDA) VALUES (98221, 9822)"));
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 821);
    modals.answer([&](QDialog&) {
        auto& romaneio =
            dynamic_cast<edoc::PaginaNotasServidor&>(gerenciador().pagina(edoc::TipoPagina::Romaneio));
        db::Query* selecao = romaneio.selecionarNFe();
        QStringList linhas;
        for (selecao->first(); !selecao->eof(); selecao->next())
            linhas << selecao->fieldByName(QStringLiteral("LINHA_DIGITAVEL")).asString();
        EXPECT_EQ(linhas, (QStringList{linha, QString()}));
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    // The single note of gerenciarNFe carries it too.
    modals.answer([&](QDialog&) {
        auto& nfe = dynamic_cast<edoc::PaginaNotasServidor&>(gerenciador().pagina(edoc::TipoPagina::NFe));
        EXPECT_EQ(nfe.Q_Lista->fieldByName(QStringLiteral("LINHA_DIGITAVEL")).asString(), linha);
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarNFe(822);
}

TEST_F(ServidorTest, ANotaDeGerenciarNFeVoltaComoEstaAoFecharOGerenciador)
{
    modals.answer([&](QDialog&) {
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 822"));
        return int(QDialog::Accepted);
    });
    const TNFe nota = gerenciador().gerenciarNFe(822);
    EXPECT_EQ(nota.id_nota, 822);
    EXPECT_EQ(nota.situacao, QStringLiteral("P"));
    EXPECT_FALSE(nota.descricao_situacao.isEmpty());

    // A note that is not there: the warning only, and an empty result.
    dialogs.answer(ui::Button::Ok);
    const TNFe nenhuma = gerenciador().gerenciarNFe(99999);
    EXPECT_EQ(nenhuma.id_nota, 0);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Nenhum documento eletrônico (Próprio) a ser gerenciado")});
    EXPECT_EQ(modals.pending(), 0);
}

TEST_F(ServidorTest, OReenvioDeEmailDaNotaVaiUmaVezParaCadaEnderecoDoDestinatario)
{
    // Note 821 (authorised) to a recipient with two 'FA' addresses (and one of another kind left out).
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 533 WHERE ID_NOTA_FISCAL = 821"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                        "VALUES (9901, 533, 'fiscal@graospaulista.com.br', 'FA')"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, EMAIL, TIPO_MAIL) "
                        "VALUES (9902, 533, 'compras@graospaulista.com.br', 'CO')"));
    const QString chave = valor(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 821"))
                              .toString();
    standin::DocumentoManager d;
    d.tipo = QStringLiteral("nfe");
    d.chave = chave;
    d.handle = QStringLiteral("81");
    d.cnpj = kCnpj;
    d.situacao = QStringLiteral("AUTORIZADA");
    servidor().adicionarDocumento(d);
    modals.answer([&](QDialog&) {
        dialogs.answer(ui::Button::Yes);
        clica(gerenciador(), "btnReenvia");
        EXPECT_EQ(linhasLog().filter(QStringLiteral("#008000|")).size(), 2)
            << linhasLog().join(QLatin1Char('\n')).toStdString();
        // A note in typing is not mailed.
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 821"));
        dialogs.answer(ui::Button::Ok);
        clica(gerenciador(), "btnReenvia");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarNFe(821);
    QStringList destinos;
    for (const standin::EventoManager& e : servidor().eventos())
        if (e.operacao == QLatin1String("email")) {
            EXPECT_EQ(e.chave, chave);
            for (const auto& campo : e.campos)
                if (campo.first == QLatin1String("EmailDestinatario"))
                    destinos << campo.second;
        }
    EXPECT_EQ(destinos, (QStringList{QStringLiteral("nfe@graospaulista.com.br"),
                                     QStringLiteral("fiscal@graospaulista.com.br")}));
    EXPECT_EQ(mensagens(),
              (QStringList{QStringLiteral("confirmação: Deseja reenviar o email da nota Fiscal eletrônica?"),
                           QStringLiteral("aviso: Para a(s) nota(s) 2101 selecionada(s) não é permitido envio de "
                                          "email! Somente é permitido enviar e-mail de notas fiscais Autorizadas ou "
                                          "Canceladas! ")}));
}

TEST_F(ServidorTest, OCancelamentoDoRomaneioVerificaASelecaoAntesDePerguntar)
{
    exec(QStringLiteral("INSERT INTO MERVA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, "
                        "SEQUENCIAL_PEDIDO, QUANTIDADE) VALUES (9901, 8822, 1)"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 822"));
    struct Caso
    {
        QList<int> marcadas;
        QStringList mensagens;
        QList<ui::Button> respostas;
    };
    const QList<Caso> casos{
        {{821, 823},
         {QStringLiteral("aviso: Não é permitido o cancelamento da(s) nota(s) 2103 pois somente é permitido o "
                         "cancelamento de notas fiscais Autorizadas! ")},
         {ui::Button::Ok}},
        // A note with a return occurrence is announced and left out: nothing is left to cancel.
        {{822},
         {QStringLiteral("informação: Nota fiscal [00002102] \rcontem Ocorrencia de Devolução não podendo ser "
                         "cancelada!"),
          QStringLiteral("aviso: Atenção! Selecione uma nota para prosseguir! ")},
         {ui::Button::Ok, ui::Button::Ok}},
        {{821, 822},
         {QStringLiteral("informação: Nota fiscal [00002102] \rcontem Ocorrencia de Devolução não podendo ser "
                         "cancelada!"),
          QStringLiteral("confirmação: Deseja realmente Cancelar esta(s) NFe(s)?")},
         {ui::Button::Ok, ui::Button::No}},
    };
    for (const Caso& caso : casos) {
        const qsizetype antes = mensagens().size();
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 821);
        modals.answer([&](QDialog&) {
            auto& romaneio = dynamic_cast<edoc::PaginaNotasServidor&>(gerenciador().pagina(edoc::TipoPagina::Romaneio));
            db::Query& lista = *romaneio.Q_Lista;
            for (lista.first(); !lista.eof(); lista.next()) {
                lista.edit();
                lista.fieldByName(QStringLiteral("SEL"))
                    .setAsInteger(caso.marcadas.contains(int(lista.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asInteger())));
                lista.post();
            }
            for (const ui::Button resposta : caso.respostas)
                dialogs.answer(resposta);
            clica(gerenciador(), "btnCancela");
            return int(QDialog::Accepted);
        });
        gerenciador().gerenciarRomaneio();
        EXPECT_EQ(mensagens().mid(antes), caso.mensagens);
    }
    EXPECT_TRUE(pedidos(QStringLiteral("nfe/cancela")).isEmpty());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorTest, ATransportadoraDoRomaneioRecebeAsNotasAutorizadas)
{
    // Load list 502 carries notes 601 and 602, both authorised, for a carrier that wants e-mails.
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 502);
    modals.answer([&](QDialog&) {
        clica(gerenciador(), "b_SelecionarTodos");
        gerenciador().pagina(edoc::TipoPagina::Romaneio).EnviarEmailTransportadora();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    const QString mensagem =
        valor(QStringLiteral("SELECT MENSAGEM FROM MERVA.NOTIFICACAO WHERE DESTINATARIO = 'documentos@transportesdemo.com.br'"))
            .toString();
    EXPECT_TRUE(mensagem.contains(QStringLiteral("     Nota: 1234\r\n"))) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(QStringLiteral("     Nota: 1235\r\n"))) << mensagem.toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorTest, ACopiaDaChaveDeAcessoEAEmpresaDaNota)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = '41261247382915000253550010000008221000008220' "
                        "WHERE ID_NOTA_FISCAL = 822"));
    QString chave;
    modals.answer([&](QDialog&) {
        gerenciador().findChild<QAction*>(QStringLiteral("CopiarChaveAcesso1"))->trigger();
        chave = QGuiApplication::clipboard()->text();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarNFe(822);
    EXPECT_EQ(chave, QStringLiteral("41261247382915000253550010000008221000008220"));
    EXPECT_EQ(gerenciador().buscarEmpresaNota(822),
              valor(QStringLiteral("SELECT CODIGO_EMPRESA FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 822")).toDouble());
    EXPECT_EQ(gerenciador().buscarEmpresaNota(99999), 0.0);
}

TEST_F(ServidorTest, OsBoletosDaNotaSaoReenviadosMesmoSemOEmailDaNota)
{
    QStringList chamadas;
    registrarImpressaoBoleto([&chamadas] { return std::make_unique<BoletosGravados>(chamadas); });
    const auto retira = qScopeGuard([] { registrarImpressaoBoleto({}); });
    exec(QStringLiteral("UPDATE MERVA_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1 WHERE CODIGO_EMPRESA = 2"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, NUMERO_CONTA, "
                        "DIGITO_CONTA, TIPO_REMESSA) VALUES (99821, 2, '4455', '1', 'SM')"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, ID_ESPECIE_COBRANCA, "
                        "SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA) VALUES (99821, 4100, 99821, 99821, 2)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                        "SEQUENCIAL_NOTA_SAIDA) VALUES (99821, 9821)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA) "
                        "VALUES (99821, 99821)"));
    modals.answer([&](QDialog&) {
        // "No" to both questions mails nothing and makes no slip.
        dialogs.answer(ui::Button::No);
        dialogs.answer(ui::Button::No);
        clica(gerenciador(), "btnReenvia");
        EXPECT_TRUE(chamadas.isEmpty());

        dialogs.answer(ui::Button::No);
        dialogs.answer(ui::Button::Yes);
        clica(gerenciador(), "btnReenvia");
        EXPECT_EQ(chamadas, QStringList{QStringLiteral("1: 9821")}) << linhasLog().join(QLatin1Char('\n')).toStdString();
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarNFe(821);
    EXPECT_EQ(mensagens().filter(QStringLiteral("boletos das nota Fiscal")).size(), 2);
}
