// The slip generation run from the document managers and the receivables screen: stored slips,
// queued e-mails and the merged print, its stops and the decisions on what a run answers.

#include "BolCobranca.h"
#include "billing/U_EdocImpressaoBoleto.h"
#include "billing/U_MensagemNossoNumero.h"
#include "billing/geracao_boleto.h"
#include "billing/impressao_boletos.h"
#include "boletos_fixture.h"
#include "platform/core/error.h"
#include "platform/db/database.h"
#include "platform/report/report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace {

using Kind = desktop::RecordingShell::Kind;

class GeracaoBoletoTest : public BoletosFixture
{
protected:
    billing::GeracaoBoleto& geracao()
    {
        if (!m_geracao) {
            m_geracao = std::make_unique<billing::GeracaoBoleto>();
            m_geracao->exibeMensagemNossoNumero = [this](const QString& m, const QVariant&) { janelas << m; };
        }
        return *m_geracao;
    }

    QString linhaDigitavel(int titulo)
    {
        return valor(QStringLiteral("SELECT LINHA_DIGITAVEL_BOLETO FROM MERVA_FIN.TITULO_RECEBER "
                                    "WHERE SEQUENCIAL_TITULO_RECEBER = %1")
                         .arg(titulo))
            .toString();
    }

    QString arquivoMesclado() const { return shell.calls().empty() ? QString() : shell.calls().back().file; }

    QStringList janelas;

private:
    std::unique_ptr<billing::GeracaoBoleto> m_geracao;
};

struct CasoImpressao
{
    const char* modo; // MODO_EMISSAO_DOCUMENTO_EDOC of the user
    int imprimir;
    Kind esperado;
};

class ImpressaoMesclada : public GeracaoBoletoTest, public ::testing::WithParamInterface<CasoImpressao>
{
};

TEST_P(ImpressaoMesclada, TheNotesTitlesAreStoredMailedAndPrintedAsOnePdfAndAgainOnlyShown)
{
    const CasoImpressao& caso = GetParam();
    exec(QStringLiteral("UPDATE MERVA_RH.FUNCIONARIO SET MODO_EMISSAO_DOCUMENTO_EDOC = :MODO"),
         parametrosSql({{"MODO", caso.modo ? QVariant(QString::fromLatin1(caso.modo)) : QVariant()}}));
    notasNaChave(9, {3});
    billing::GeracaoBoleto& g = geracao();
    g.Imprimir = caso.imprimir;
    g.SetEnviaBoletoApenasSeNaoExistir(0);

    ASSERT_TRUE(g.GerenciarGeracaoBoleto(TOperacaoBoleto::opEnviar, true, false))
        << dialogos().join('\n').toStdString();

    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 3);
    // Lines 1 to 8 land in order; the observation's sentences become the first ones.
    EXPECT_EQ(valor(QStringLiteral(
                        "SELECT LINHA_INSTRUCAO_1 || '|' || LINHA_INSTRUCAO_2 || '|' || LINHA_INSTRUCAO_3 "
                        "|| '|' || NVL(LINHA_INSTRUCAO_4, '-') FROM MERVA_FIN.TITULO_RECEBER_BOLETO "
                        "WHERE SEQUENCIAL_TITULO_RECEBER = 9001"))
                  .toString(),
              QStringLiteral("Primeira frase.|Segunda frase.|Terceira frase.|-"));
    for (const QVariantList& armazenado :
         linhas(QStringLiteral("SELECT ORIGEM, BOLETO_IMPRESSO FROM MERVA_FIN.TITULO_RECEBER_BOLETO"))) {
        EXPECT_EQ(armazenado[0].toString(), QStringLiteral("A"));
        EXPECT_TRUE(armazenado[1].toByteArray().startsWith("%PDF"));
    }

    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.NOTIFICACAO WHERE TIPO = 'E' AND ENVIADO = 0 "
                                   "AND TABELA = 'MERVA_FIN.TITULO_RECEBER' "
                                   "AND DESTINATARIO = 'financeiro@pagador.com.br;contas@pagador.com.br' "
                                   "AND ASSUNTO = 'Boleto da NF 1236'"))
                  .toInt(),
              3);
    const QList<QVariantList> mensagens =
        linhas(QStringLiteral("SELECT N.MENSAGEM, A.NOME_ARQUIVO, A.ANEXO FROM MERVA.NOTIFICACAO N "
                              "JOIN MERVA.NOTIFICACAO_ANEXO A ON A.ID_NOTIFICACAO = N.ID_NOTIFICACAO "
                              "ORDER BY N.ID_NOTIFICACAO"));
    ASSERT_EQ(mensagens.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mensagens[i][0].toString(),
                  QStringLiteral("Prezado Terminal Pagador S.A., vence em 15/0%1/2027. "
                                 "Anexo: %2")
                      .arg(i + 1)
                      .arg(mensagens[i][1].toString()));
        EXPECT_TRUE(mensagens[i][2].toByteArray().startsWith("%PDF"));
    }

    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls().front().kind, caso.esperado);
    EXPECT_EQ(QFileInfo(arquivoMesclado()).fileName(), QStringLiteral("Merge.pdf"));
    const QString texto = textoPdf(arquivoMesclado());
    for (int titulo : {9001, 9002, 9003}) {
        ASSERT_FALSE(linhaDigitavel(titulo).isEmpty());
        EXPECT_TRUE(texto.contains(linhaDigitavel(titulo))) << titulo;
    }

    // Shown again: the stored slips are reused, nothing is stored or queued anew.
    ASSERT_TRUE(g.GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, true, false));
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 3);
    EXPECT_EQ(contagem(QStringLiteral("MERVA.NOTIFICACAO")), 3);
    ASSERT_EQ(shell.calls().size(), 2u);
    const QString outra = textoPdf(arquivoMesclado());
    for (int titulo : {9001, 9002, 9003})
        EXPECT_TRUE(outra.contains(linhaDigitavel(titulo))) << titulo;
    EXPECT_TRUE(dialogs.records().empty());
}

INSTANTIATE_TEST_SUITE_P(ModoDoUsuario, ImpressaoMesclada,
                         ::testing::Values(CasoImpressao{"V", 1, Kind::Open},
                                           CasoImpressao{nullptr, 1, Kind::Print},
                                           CasoImpressao{"I", 0, Kind::Open}),
                         [](const ::testing::TestParamInfo<CasoImpressao>& info) {
                             return std::string("Modo_") + (info.param.modo ? info.param.modo : "nenhum");
                         });

struct CasoParada
{
    const char* nome;
    const char* preparo;
    const char* mensagem;
    int armazenados; // slips stored before the stop
};

class ParadasDaGeracao : public GeracaoBoletoTest, public ::testing::WithParamInterface<CasoParada>
{
};

TEST_P(ParadasDaGeracao, StopTheRunWithTheirMessageRaisedFromTheReceivablesScreenOrShown)
{
    const CasoParada& caso = GetParam();
    exec(QString::fromUtf8(caso.preparo));
    notasNaChave(9, {3});
    const QString mensagem = QString::fromUtf8(caso.mensagem);

    geracao().ImpressaoBoletoPelaTelaTituloReceber = true;
    try {
        geracao().GerenciarGeracaoBoleto(TOperacaoBoleto::opEnviar, true, false);
        ADD_FAILURE() << "no stop";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), mensagem);
        EXPECT_EQ(typeid(e), typeid(platform::Error));
    }
    EXPECT_TRUE(dialogs.records().empty());

    geracao().ImpressaoBoletoPelaTelaTituloReceber = false;
    dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(geracao().GerenciarGeracaoBoleto(TOperacaoBoleto::opEnviar, true, false), platform::Abort);
    EXPECT_EQ(dialogos(), QStringList{QStringLiteral("erro: ") + mensagem});
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), caso.armazenados);
    EXPECT_TRUE(shell.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Mensagens, ParadasDaGeracao,
    ::testing::Values(
        CasoParada{"SemTitulos", "DELETE FROM MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER",
                   "Não há boletos a serem impressos!", 0},
        CasoParada{
            "SemBanco",
            "UPDATE MERVA_FIN.TITULO_RECEBER SET CODIGO_BANCO = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 9001",
            "O título referente a nota 1236 não esta relacionado a nenhum banco!", 0},
        CasoParada{"SemConta",
                   "UPDATE MERVA_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = NULL WHERE CODIGO_BANCO = 1",
                   "Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!", 0},
        // The titles before the one not approved keep their slips (one per run: the second reuses it).
        CasoParada{
            "NaoAprovado",
            "UPDATE MERVA_FIN.TITULO_RECEBER SET SITUACAO_APROVACAO = 'P' WHERE SEQUENCIAL_TITULO_RECEBER = "
            "9002",
            "Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de Saída não "
            "autorizada!",
            1}),
    [](const ::testing::TestParamInfo<CasoParada>& info) { return std::string(info.param.nome); });

TEST_F(GeracaoBoletoTest, ValueOptionTwoBillsTheUpdatedValueAtTheBaseDateWithoutDiscountOrInterest)
{
    notasNaChave(10, {9001});
    billing::GeracaoBoleto& g = geracao();
    g.ImpressaoBoletoPelaTelaTituloReceber = true;
    ASSERT_TRUE(g.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 2, QDate(2027, 2, 1),
                              QStringLiteral("Cobrança em atraso"), false, false, false));

    const slip::TBolTitulo& b = g.BolBoleto();
    EXPECT_EQ(b.DataVencimento.date(), QDate(2027, 2, 1));
    // 1.000,00 + 2 % fine + 17 days of 0,33.
    EXPECT_EQ(b.ValorDocumento, slip::Currency::fromCents(102561));
    EXPECT_EQ(b.ValorDesconto, slip::Currency());
    EXPECT_EQ(b.ValorMoraJuros, slip::Currency());
    ASSERT_GE(b.Instrucoes.size(), 2);
    EXPECT_EQ(
        b.Instrucoes.mid(b.Instrucoes.size() - 2),
        (QStringList{QStringLiteral("ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO "
                                    "CAMPO VENCIMENTO."),
                     QStringLiteral("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS.")}));
    EXPECT_EQ(valor(QStringLiteral("SELECT ORIGEM || '|' || JUSTIFICATIVA || '|' || TO_CHAR(VALOR_BOLETO) "
                                   "FROM MERVA_FIN.TITULO_RECEBER_BOLETO"))
                  .toString(),
              QStringLiteral("M|Cobrança em atraso|1025,61"));

    // Face value: the discount and the daily interest are on the slip.
    exec(QStringLiteral("DELETE FROM MERVA_FIN.TITULO_RECEBER_BOLETO"));
    ASSERT_TRUE(g.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate(2027, 2, 1), QString(),
                              false, false, false));
    EXPECT_EQ(g.BolBoleto().ValorDocumento, slip::Currency::fromCents(100000));
    EXPECT_EQ(g.BolBoleto().ValorDesconto, slip::Currency::fromCents(5000));
    EXPECT_EQ(g.BolBoleto().DataDesconto.date(), QDate(2027, 1, 10));
    EXPECT_EQ(g.BolBoleto().ValorMoraJuros, slip::Currency::fromCents(33));
}

TEST_F(GeracaoBoletoTest, ReSendingMailsTheStoredSlipsAgainWithoutStoringNewOnes)
{
    notasNaChave(9, {3});
    geracao().Faturamento = 1;
    ASSERT_TRUE(geracao().GerenciarGeracaoBoleto(TOperacaoBoleto::opEnviar, true, false));
    ASSERT_TRUE(geracao().GerenciarGeracaoBoleto(TOperacaoBoleto::opReenviar, true, false));
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 3);
    EXPECT_EQ(contagem(QStringLiteral("MERVA.NOTIFICACAO")), 6);
    EXPECT_EQ(contagem(QStringLiteral("MERVA.NOTIFICACAO_ANEXO")), 6);
    EXPECT_TRUE(shell.calls().empty());
}

TEST_F(GeracaoBoletoTest, ShowingFromTheServerManagersNfsePageTakesTheTitlesOfKeyListTen)
{
    GerenciadorServidorGravado gerenciador;
    gerenciador.nfse = true;
    notasNaChave(9, {3});
    notasNaChave(10, {9002});
    ASSERT_TRUE(geracao().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, false, false));
    EXPECT_EQ(valor(QStringLiteral(
                        "SELECT SEQUENCIAL_TITULO_RECEBER || ORIGEM FROM MERVA_FIN.TITULO_RECEBER_BOLETO"))
                  .toString(),
              QStringLiteral("9002M"));
    // Without the server-mode manager the same call takes the notes' titles.
    gerenciador.mostrando = false;
    ASSERT_TRUE(geracao().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, false, false));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIN.TITULO_RECEBER_BOLETO WHERE ORIGEM = 'A'"))
                  .toInt(),
              2);
}

TEST_F(GeracaoBoletoTest, AStoredLastTitleNoLongerCancelsThePrintOfTheNewOnesBeforeIt)
{
    notasNaChave(10, {9003});
    geracao().Faturamento = 1;
    ASSERT_TRUE(geracao().GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(),
                                      QString(), false, false, false));
    const QString armazenada = linhaDigitavel(9003);
    EXPECT_TRUE(shell.calls().empty());

    notasNaChave(9, {3});
    geracao().Faturamento = 0;
    geracao().SetEnviaBoletoApenasSeNaoExistir(1);
    ASSERT_TRUE(geracao().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, true, false));
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 3);
    ASSERT_EQ(shell.calls().size(), 1u);
    const QString texto = textoPdf(arquivoMesclado());
    EXPECT_TRUE(texto.contains(linhaDigitavel(9001)));
    EXPECT_TRUE(texto.contains(linhaDigitavel(9002)));
    EXPECT_FALSE(texto.contains(armazenada));
}

TEST_F(GeracaoBoletoTest, TitlesWhoseMailWasNotQueuedMakeTheRunFailAndTheManagerIsToldOnce)
{
    exec(QStringLiteral("DELETE FROM MERVA_VEN.ENTIDADE_EMAIL"));
    GerenciadorServidorGravado gerenciador;
    gerenciador.mostrando = false;
    notasNaChave(9, {3});

    EXPECT_FALSE(geracao().GerenciarGeracaoBoleto(TOperacaoBoleto::opEnviar, true, false));
    EXPECT_EQ(contagem(QStringLiteral("MERVA.NOTIFICACAO")), 0);
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 3);
    EXPECT_EQ(shell.calls().size(), 1u);
    ASSERT_EQ(gerenciador.linhas.size(), 1u);
    EXPECT_EQ(gerenciador.linhas.front().first,
              QStringLiteral(
                  "É necessário informar o email do destinatário(Grupo Financeiro dos emails da Entidade) "
                  "para a NFe 1236 série 1"));
    EXPECT_EQ(gerenciador.linhas.front().second, QColor(255, 0, 0));

    // Each such title answers false on its own, not only the first.
    EXPECT_FALSE(geracao().GerarNotificacaoEnvioBoleto(9002, QString(), true));
    EXPECT_EQ(gerenciador.linhas.size(), 1u);
    EXPECT_TRUE(geracao().GerarNotificacaoEnvioBoleto(9002, QString(), false));
}

TEST_F(GeracaoBoletoTest, TheNossoNumeroNeverCommitsTheCallersTransaction)
{
    db::Database& base = m_db.database();
    base.startTransaction();
    geracao().GeraNossoNumero(9001);
    EXPECT_TRUE(base.inTransaction());
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM MERVA_FIN.TITULO_RECEBER "
                                   "WHERE SEQUENCIAL_TITULO_RECEBER = 9001"))
                  .toString(),
              QStringLiteral("12345670000000123"));
    base.rollback();
    EXPECT_TRUE(valor(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM MERVA_FIN.TITULO_RECEBER "
                                     "WHERE SEQUENCIAL_TITULO_RECEBER = 9001"))
                    .isNull());

    geracao().GeraNossoNumero(9002);
    EXPECT_FALSE(base.inTransaction());
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM MERVA_FIN.TITULO_RECEBER "
                                   "WHERE SEQUENCIAL_TITULO_RECEBER = 9002"))
                  .toString(),
              QStringLiteral("14000000000000501"));
}

TEST_F(GeracaoBoletoTest, ADesktopThatRefusesTheMergedFileMakesTheRunFail)
{
    shell.printResult = false;
    notasNaChave(9, {3});
    EXPECT_FALSE(geracao().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, true, false));
    EXPECT_EQ(contagem(QStringLiteral("MERVA_FIN.TITULO_RECEBER_BOLETO")), 3);
}

// Another user of the machine who prepares "Merge.pdf" in the shared temporary folder neither stops
// the print nor gets the slips: they are merged in the process's own folder, readable by the
// owner only, and the other file stays as it was.
TEST_F(GeracaoBoletoTest, AMergePdfPreparedByAnotherUserInTheSharedFolderIsLeftAlone)
{
    const QString alheio = QDir(pasta()).filePath(QStringLiteral("Merge.pdf"));
    {
        QFile arquivo(alheio);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("de outro usuário");
    }
    QFile::setPermissions(alheio, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    notasNaChave(9, {3});

    ASSERT_TRUE(geracao().GerenciarGeracaoBoleto(TOperacaoBoleto::opEnviar, true, false))
        << dialogos().join('\n').toStdString();

    ASSERT_EQ(shell.calls().size(), 1u);
    const QFileInfo mesclado(arquivoMesclado());
    EXPECT_EQ(mesclado.fileName(), QStringLiteral("Merge.pdf"));
    EXPECT_NE(mesclado.absoluteFilePath(), QFileInfo(alheio).absoluteFilePath());
    EXPECT_TRUE(textoPdf(mesclado.absoluteFilePath()).contains(linhaDigitavel(9002)));
    const QFile::Permissions soDono = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    EXPECT_EQ(mesclado.permissions(), soDono);
    EXPECT_EQ(QFileInfo(mesclado.absolutePath()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner |
                                                                   QFile::ExeOwner | QFile::ReadUser |
                                                                   QFile::WriteUser | QFile::ExeUser),
              QFile::Permissions());
    // The slips of the run, merged, lie beside it, the owner's only as well.
    for (const QFileInfo& boleto : QDir(mesclado.absolutePath()).entryInfoList(QDir::Files))
        EXPECT_EQ(boleto.permissions(), soDono) << boleto.fileName().toStdString();
    QFile arquivo(alheio);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), QByteArray("de outro usuário"));
}

TEST_F(GeracaoBoletoTest, NothingMergedIsToldAndAnswersByWhereTheRunCameFrom)
{
    dialogs.answer(ui::Button::Ok);
    EXPECT_TRUE(billing::ImprimeBoletosGerados({}, 1, false));
    EXPECT_EQ(dialogos(), QStringList{QStringLiteral("informação: Nenhum Boleto a Ser Impresso!")});
    EXPECT_FALSE(billing::ImprimeBoletosGerados({}, 1, true));
    EXPECT_EQ(dialogs.records().size(), 1u);
    EXPECT_TRUE(shell.calls().empty());
}

TEST_F(GeracaoBoletoTest, AStoredSlipIsOpenedOrPrintedAndATitleWithoutOneOpensNothing)
{
    EXPECT_FALSE(geracao().ImprimeBoletoGerado(9001, true));
    EXPECT_TRUE(shell.calls().empty());

    notasNaChave(10, {9001});
    geracao().Faturamento = 1;
    ASSERT_TRUE(geracao().GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(),
                                      QString(), false, false, false));
    EXPECT_TRUE(geracao().ImprimeBoletoGerado(9001, true));
    EXPECT_TRUE(geracao().ImprimeBoletoGerado(9001, false));
    ASSERT_EQ(shell.calls().size(), 2u);
    EXPECT_EQ(shell.calls()[0].kind, Kind::Open);
    EXPECT_EQ(shell.calls()[1].kind, Kind::Print);
    EXPECT_TRUE(textoPdf(shell.calls()[0].file).contains(linhaDigitavel(9001)));
}

TEST_F(GeracaoBoletoTest, TheFormShowsTheRangeWindowAndHandsTheManagersItsRun)
{
    exec(QStringLiteral("UPDATE MERVA_FIN.CONTA_CORRENTE SET FLAG_MENSAGEM = 1, NUMERO_BOLETO = 9999999990 "
                        "WHERE SEQUENCIAL_CONTA_CORRENTE = 1"));
    notasNaChave(9, {3});
    ui::ScriptedModals modals;
    QString mensagem;
    QVariant conta;
    modals.answer([&](QDialog& janela) {
        auto& f = dynamic_cast<TF_MensagemNossoNumero&>(janela);
        mensagem = f.lblMensagem->text();
        conta = f.SeqNumeroConta;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Limite da Faixa de Nosso Número atingido ..."));
        return int(QDialog::Accepted);
    });
    TF_eDocImpressaoBoleto form;
    IImpressaoBoleto& boletos = form;
    boletos.setEmpresa(1);
    boletos.SetEnviaBoletoApenasSeNaoExistir(0);
    ASSERT_TRUE(boletos.GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, true, false));
    EXPECT_EQ(modals.records().size(), 1u);
    EXPECT_EQ(mensagem, QStringLiteral(
                            "A faixa de nosso-número atual da conta corrente 12345-6(Cobrança BB) está "
                            "acabando!!\nNosso-Número:  Atual  -> 9999999992 Limite -> 9999999999\n"
                            "Entre em contato com o Banco Banco do Brasil S.A., para obter uma nova faixa."));
    EXPECT_EQ(conta.toDouble(), 1.0);
    EXPECT_EQ(form.boletos().Empresa, 1.0);
    boletos.fecharConsultas();
}

TEST_F(GeracaoBoletoTest, TheTradeBillsOfKeyListEightAreLaidOutInTwoCopiesEach)
{
    notasNaChave(8, {3});
    TF_eDocImpressaoBoleto form;
    IImpressaoBoleto& boletos = form;
    ASSERT_TRUE(boletos.abrirDuplicatas());
    const report::Document documento = boletos.ppRpDuplicata().generate();
    ASSERT_EQ(documento.pageCount(), 3);
    const QStringList textos = documento.page(0).texts();
    EXPECT_EQ(textos.count(QStringLiteral("1ª Via")), 1);
    EXPECT_EQ(textos.count(QStringLiteral("2ª Via")), 1);
    EXPECT_TRUE(textos.contains(QStringLiteral("**mil reais**")));
    EXPECT_TRUE(textos.contains(QStringLiteral(
        "Reconheço (cemos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância acima que pagarei à "
        "Transportes Teste Ltda., ou à sua ordem na praça e vencimento acima indicados.")));
    EXPECT_TRUE(documento.page(2).texts().contains(QStringLiteral("**três mil reais**")));

    // Companies the user may not see are left out.
    exec(QStringLiteral("DELETE FROM MERVA.USUARIO_EMPRESA"));
    EXPECT_FALSE(boletos.abrirDuplicatas());
    boletos.fecharConsultas();
}

} // namespace

namespace {

// The texts a meat-packing or soap company's duplicates take: note 3's three receivables (the first
// tied to the order), its load list 70 billed against dealer 532.
TEST_F(GeracaoBoletoTest, EachDuplicateQueryGivesItsOwnBills)
{
    exec(QStringLiteral("UPDATE MERVA_MAT.NOTA_SAIDA SET CODIGO_CLIENTE = 531, DATA_EMISSAO = DATE '2026-12-14', "
                        "SEQUENCIAL_ROMANEIO = 70 WHERE SEQUENCIAL_NOTA_SAIDA = 3"));
    exec(QStringLiteral("UPDATE MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER SET SEQUENCIAL_PEDIDO = 40 "
                        "WHERE SEQUENCIAL_TITULO_RECEBER = 9001"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (32, 532, "
                        "'Marchante Carnes')"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, MARCHANT) VALUES (532, 32, 1)"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DISTRIBUIR) VALUES (70, 'C')"));
    // Dealer 532 represents himself on one order of the load list.
    exec(QStringLiteral("INSERT INTO MERVA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, CODIGO_CLIENTE, COMPOSICAO_COMISSAO) "
                        "VALUES (77, 532, 'R')"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, "
                        "SEQUENCIAL_ROMANEIO, CODIGO_REPRESENTANTE) VALUES (7070, 1, 532, 70, 77)"));
    notasNaChave(8, {3});
    TF_eDocImpressaoBoleto form;
    IImpressaoBoleto& boletos = form;
    const struct
    {
        ConsultaDuplicata consulta;
        QStringList linhas; // number, value, payer
    } casos[] = {
        {ConsultaDuplicata::Padrao,
         {"1236/1 6000.5 Terminal Pagador S.A.", "1236/2 2000.5 Terminal Pagador S.A.", "1236/3 3000 Terminal Pagador S.A."}},
        {ConsultaDuplicata::MetodoC,
         {"1236/1 1000 Terminal Pagador S.A.", "1236/2 2000.5 Terminal Pagador S.A.", "1236/3 3000 Terminal Pagador S.A."}},
        {ConsultaDuplicata::SemTitulo, {"1236 6000.5 Terminal Pagador S.A."}},
        {ConsultaDuplicata::Marchant,
         {"1236/1 6000.5 Marchante Carnes", "1236/2 2000.5 Marchante Carnes", "1236/3 3000 Marchante Carnes"}},
    };
    for (const auto& caso : casos) {
        boletos.setConsultaDuplicata(caso.consulta);
        ASSERT_TRUE(boletos.abrirDuplicatas()) << int(caso.consulta);
        db::Query& q = *form.boletos().Q_Duplicata;
        QStringList linhas;
        for (q.first(); !q.eof(); q.next())
            linhas << QStringLiteral("%1 %2 %3").arg(q.fieldByName(QStringLiteral("NUMERO_DUPLICATA")).asString(),
                                                     QString::number(q.fieldByName(QStringLiteral("VALOR_DUPLICATA")).asFloat()),
                                                     q.fieldByName(QStringLiteral("NOME_SACADO")).asString());
        EXPECT_EQ(linhas, caso.linhas) << int(caso.consulta);
        EXPECT_EQ(boletos.ppRpDuplicata().generate().pageCount(), caso.linhas.size()) << int(caso.consulta);
    }
    boletos.fecharConsultas();
}

} // namespace
