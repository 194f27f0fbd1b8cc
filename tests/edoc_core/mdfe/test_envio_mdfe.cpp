#include "edoc_core/mdfe/envio_mdfe.h"

#include "edoc_core/mdfe/contingencia_mdfe.h"
#include "edoc_core/mdfe/resolucao_mdfe.h"
#include "edoc_core/mdfe/situacao_mdfe.h"
#include "frame/U_MERVA.h"
#include "kit_adulterado.h"
#include "mdfe_fixture.h"
#include "platform/kit/mdfe_xml.h"
#include "platform/core/error.h"

#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

using standin::sefaz::Componente;
using standin::sefaz::Resultado;

class EnvioMDFeTest : public MDFeFixture
{
protected:
    QString situacao(int id) { return coluna("SITUACAO_MDFE", id).toString(); }

    void roteirizar(const Resultado& resultado, const QString& chave = QStringLiteral("*"))
    {
        m_sefaz.roteiro().proxima(Componente::MDFe, QStringLiteral("EnviarMDFeSincrono"), chave, resultado);
    }

    QStringList operacoesKit() const
    {
        QStringList operacoes;
        for (const kit::Chamada& chamada : m_diario.diario())
            operacoes.append(chamada.operacao);
        return operacoes;
    }
};

TEST_F(EnvioMDFeTest, AReleasedManifestIsAuthorisedWithProtocolDateAndTheSignedXml)
{
    const TRetornoManager retorno = enviar({kManifestoDemo});

    EXPECT_EQ(operacoesKit(), (QStringList{QStringLiteral("ConverterTx2ParaXml"), QStringLiteral("AssinarMDFe"),
                                           QStringLiteral("EnviarMDFeSincrono")}));
    const standin::sefaz::EstadoDocumento autoridade = m_sefaz.inspecao().estado(kChave7);
    ASSERT_EQ(autoridade.situacao, QStringLiteral("AUTORIZADO"));
    EXPECT_EQ(retorno.situacao, QStringLiteral("A"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString(), autoridade.nProt);
    EXPECT_EQ(coluna("DATA_AUTORIZACAO", kManifestoDemo).toDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(coluna("USUARIO_TRANSMISSAO", kManifestoDemo).toString(), QStringLiteral("MERVA"));
    EXPECT_EQ(coluna("FORMA_EMISSAO", kManifestoDemo).toInt(), 1);
    EXPECT_TRUE(coluna("CONTINGENCIA_DATA", kManifestoDemo).isNull());

    // The XML the kit left in its folder: the signed manifest with the authority's protocol.
    QFile arquivo(m_mdfe->DiretorioXmlDestinatario() + kChave7 + QStringLiteral("-mdfe.xml"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QString xml = coluna("ARQUIVO_MDFE", kManifestoDemo).toString();
    EXPECT_EQ(xml, QString::fromUtf8(arquivo.readAll()));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Signature")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>") + autoridade.nProt + QStringLiteral("</nProt>")));

    ASSERT_EQ(m_log.linhas.size(), 4);
    EXPECT_EQ(m_log.textos().mid(0, 3),
              (QStringList{QStringLiteral("Montando lote de envio MDFe..."), QStringLiteral("MDFe 107 adicionado ao lote."),
                           QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ")}));
    EXPECT_EQ(m_log.linhas[3].texto,
              QStringLiteral("MDFe: 000000107 : Resultado: 100  ") + autoridade.xMotivo);
    EXPECT_EQ(m_log.linhas[3].cor, kVerde);
}

TEST_F(EnvioMDFeTest, ARejectionLeavesTheManifestInProcessWithTheRedLine)
{
    Resultado rejeicao;
    rejeicao.tipo = Resultado::Rejeitar;
    rejeicao.cStat = QStringLiteral("539");
    rejeicao.xMotivo = QStringLiteral("Rejeicao: X");
    roteirizar(rejeicao);

    const TRetornoManager retorno = enviar({kManifestoDemo});
    EXPECT_EQ(retorno.codigoRetorno, QStringLiteral("539"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("P"));
    EXPECT_TRUE(coluna("NUMERO_PROTOCOLO", kManifestoDemo).isNull());
    EXPECT_TRUE(coluna("ARQUIVO_MDFE", kManifestoDemo).isNull());
    ASSERT_FALSE(m_log.linhas.isEmpty());
    EXPECT_EQ(m_log.linhas.last().texto, QStringLiteral("MDFe: 000000107 : Resultado: 539  Rejeicao: X"));
    EXPECT_EQ(m_log.linhas.last().cor, kVermelho);
}

// What the authority judges and refuses, as the module reports it: the manifest stays in process
// without protocol, and the red line carries its number, the code and the reason as written. A
// refused manifest leaves nothing at the authority, so the cases follow one another.
TEST_F(EnvioMDFeTest, TheAuthoritysRefusalsLeaveTheManifestInProcessWithItsCodeAndReason)
{
    struct Caso
    {
        const char* nome;
        std::function<void(KitMDFeAdulterado&)> preparo;
        QString cStat;
        QString motivo; // a part of the reason
    };
    const auto chaveDoNumero = [](int numero) {
        const QString base = kChave7.left(25) + QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) + kChave7.mid(34, 9);
        return base + QString::number(kit::mdfe::digitoChave(base));
    };
    const Caso casos[] = {
        {"a document the schema refuses",
         [](KitMDFeAdulterado& kit) {
             kit.antesDeEnviar = [](QString xml) { return xml.replace(QStringLiteral("<UFIni>PR</UFIni>"), QStringLiteral("<UFIni>XX</UFIni>")); };
         },
         QStringLiteral("215"), QStringLiteral("Falha no schema XML do MDF-e [elemento MDFe/infMDFe/ide/UFIni: ")},
        {"a signature of other content",
         [](KitMDFeAdulterado& kit) {
             kit.antesDeEnviar = [](QString xml) { return xml.replace(QStringLiteral("ABC1D23"), QStringLiteral("XYZ9Z99")); };
         },
         QStringLiteral("297"), QStringLiteral("Assinatura difere do calculado")},
        {"a key of another number",
         [&](KitMDFeAdulterado&) {
             exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET CHAVE_ACESSO = :CHAVE WHERE ID_MDFE = 7"), {{"CHAVE", chaveDoNumero(108)}});
         },
         QStringLiteral("227"), QStringLiteral("(nMDF difere da chave)")},
        {"an issue the authority's clock has not reached",
         [&](KitMDFeAdulterado&) {
             exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET DATA_EMISSAO = TO_DATE(:DATA, 'YYYY-MM-DD HH24:MI:SS') "
                                 "WHERE ID_MDFE = 7"),
                  {{"DATA", relogioDoBanco(QStringLiteral("2024-03-05T14:30:00-03:00"))}});
         },
         QStringLiteral("212"), QStringLiteral("posterior a data/hora de recebimento")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D', CHAVE_ACESSO = :CHAVE, DATA_EMISSAO = "
                            "TO_DATE(:DATA, 'YYYY-MM-DD HH24:MI:SS') WHERE ID_MDFE = 7"),
             {{"CHAVE", kChave7}, {"DATA", relogioDoBanco(QStringLiteral("2024-03-05T14:00:00-03:00"))}});
        KitMDFeAdulterado kit(*m_mdfe);
        caso.preparo(kit);
        m_log.linhas.clear();
        EnvioMDFe envio(kit, m_banco.database(), m_log);
        const TRetornoManager retorno = envio.enviarLoteMDFe(selecionar({kManifestoDemo}), {kManifestoDemo}, opcoes());
        EXPECT_EQ(retorno.codigoRetorno, caso.cStat);
        EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("P"));
        EXPECT_TRUE(coluna("NUMERO_PROTOCOLO", kManifestoDemo).isNull());
        EXPECT_TRUE(coluna("ARQUIVO_MDFE", kManifestoDemo).isNull());
        ASSERT_FALSE(m_log.linhas.isEmpty());
        const QString inicio = QStringLiteral("MDFe: 000000107 : Resultado: %1  Rejeicao: ").arg(caso.cStat);
        EXPECT_TRUE(m_log.linhas.last().texto.startsWith(inicio)) << m_log.linhas.last().texto.toStdString();
        EXPECT_TRUE(m_log.linhas.last().texto.contains(caso.motivo)) << m_log.linhas.last().texto.toStdString();
        EXPECT_EQ(m_log.linhas.last().cor, kVermelho);
    }
}

// The authority holds the manifest already (sent from elsewhere, a database restored): its 204
// names the first authorisation, and the query stores that one.
TEST_F(EnvioMDFeTest, ADuplicateIsSettledByTheQueryWithTheFirstAuthorisation)
{
    enviar({kManifestoDemo});
    const QString primeiro = coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString();
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D', NUMERO_PROTOCOLO = NULL, DATA_AUTORIZACAO = NULL, "
                        "ARQUIVO_MDFE = NULL, USUARIO_TRANSMISSAO = NULL WHERE ID_MDFE = 7"));
    m_log.linhas.clear();

    const TRetornoManager retorno = enviar({kManifestoDemo});
    EXPECT_EQ(retorno.situacao, QStringLiteral("A"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString(), primeiro);
    EXPECT_EQ(coluna("DATA_AUTORIZACAO", kManifestoDemo).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_TRUE(coluna("ARQUIVO_MDFE", kManifestoDemo).toString().contains(QStringLiteral("<nProt>") + primeiro));
    EXPECT_TRUE(m_log.textos().filter(QStringLiteral("Resultado: 204")).size() == 1) << qPrintable(m_log.textos().join('\n'));
    EXPECT_EQ(m_log.linhas.last().cor, kVerde);
    EXPECT_EQ(m_sefaz.inspecao().estado(kChave7).nProt, primeiro);
}

// A manifest claimed for a send before (its answer lost, or its process gone before it stored the
// answer) is asked for first: one the authority holds is never sent again.
TEST_F(EnvioMDFeTest, AManifestSentBeforeIsAskedForFirstAndNeverSentTwice)
{
    enviar({kManifestoDemo});
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D', NUMERO_PROTOCOLO = NULL, ARQUIVO_MDFE = NULL "
                        "WHERE ID_MDFE = 7"));
    const TRetornoManager retorno = enviar({kManifestoDemo});
    EXPECT_EQ(retorno.situacao, QStringLiteral("A"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString(), m_sefaz.inspecao().estado(kChave7).nProt);
    EXPECT_FALSE(coluna("ARQUIVO_MDFE", kManifestoDemo).isNull());
    EXPECT_EQ(operacoesKit().count(QStringLiteral("EnviarMDFeSincrono")), 1);
    EXPECT_EQ(m_sefaz.inspecao().atendimentos(QStringLiteral("MDFeRecepcaoSinc")).size(), 1);
}

// Two desktops pressed "Envia" on the same manifest: both passed the selection's check, the other
// one claimed it first. This one sends nothing and says so; what the other stored stays.
TEST_F(EnvioMDFeTest, TheLoserOfTwoDesktopsSendingAtOnceSendsNothing)
{
    // The other desktop claims the manifest while this one starts its batch.
    struct LogDoOutro : LogGravado
    {
        std::function<void()> aoMontar;
        void exibirLog(const QString& texto, const QColor& cor) override
        {
            LogGravado::exibirLog(texto, cor);
            if (texto == QLatin1String("Montando lote de envio MDFe...") && aoMontar)
                aoMontar();
        }
    } log;
    log.aoMontar = [&] { exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'P' WHERE ID_MDFE = 7")); };
    EnvioMDFe envio(*m_mdfe, m_banco.database(), log);
    const TRetornoManager retorno = envio.enviarLoteMDFe(selecionar({kManifestoDemo}), {kManifestoDemo}, opcoes());
    EXPECT_TRUE(retorno.situacao.isEmpty());
    EXPECT_TRUE(operacoesKit().isEmpty());
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos().isEmpty());
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("P"));
    EXPECT_EQ(log.linhas.last().texto, QStringLiteral("MDFe: 000000107 : não foi enviado: ele não está mais em "
                                                       "digitação (outro usuário pode estar transmitindo-o)."));
    EXPECT_EQ(log.linhas.last().cor, kVermelho);

    // An answer that leaves a manifest in process never takes back what the other one settled.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'A' WHERE ID_MDFE = 7"));
    TRetornoManager duplicado;
    duplicado.id_documento = kManifestoDemo;
    duplicado.situacao = QStringLiteral("P");
    aplicarSituacaoMDFe(duplicado, false);
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
}

// A paralysed service received nothing: the manifest goes back to typing, to be sent again.
TEST_F(EnvioMDFeTest, AParalysedServiceLeavesTheManifestToBeSentAgain)
{
    m_sefaz.roteiro().status(Componente::MDFe, QStringLiteral("PR"), QStringLiteral("normal"), QStringLiteral("108"),
                             QStringLiteral("Servico Paralisado Momentaneamente"), true);
    const TRetornoManager retorno = enviar({kManifestoDemo});
    EXPECT_EQ(retorno.codigoRetorno, QStringLiteral("108"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("D"));
    EXPECT_EQ(m_log.linhas.last().texto, QStringLiteral("MDFe: 000000107 : Resultado: 108  Servico Paralisado Momentaneamente"));
    EXPECT_EQ(m_log.linhas.last().cor, kVermelho);
    EXPECT_FALSE(m_sefaz.inspecao().estado(kChave7).existe);

    m_sefaz.roteiro().limpar();
    EXPECT_EQ(enviar({kManifestoDemo}).situacao, QStringLiteral("A"));
}

TEST_F(EnvioMDFeTest, ManifestsSentTogetherShareTheBatchAndGoInTheGridsOrder)
{
    liberar(8);
    const QString chave8 = coluna("CHAVE_ACESSO", 8).toString();
    ASSERT_EQ(chave8.size(), 44);

    // The selection lists 107 before 108; the grid shows 108 first.
    enviar({8, kManifestoDemo});
    const QStringList tx2 = recebidos();
    ASSERT_EQ(tx2.size(), 2);
    EXPECT_TRUE(tx2[0].contains(QStringLiteral("ID_3=MDFe") + chave8));
    EXPECT_TRUE(tx2[1].contains(QStringLiteral("ID_3=MDFe") + kChave7));
    const auto lote = [](const QString& texto) {
        return texto.split(QStringLiteral("\r\n")).filter(QRegularExpression(QStringLiteral("^idLote="))).join(QString());
    };
    EXPECT_EQ(lote(tx2[0]), QStringLiteral("idLote=1"));
    EXPECT_EQ(lote(tx2[1]), lote(tx2[0]));
    EXPECT_EQ(operacoesKit().count(QStringLiteral("EnviarMDFeSincrono")), 2);
    EXPECT_EQ(situacao(8), QStringLiteral("A")) << m_log.textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));

    // The next press of "Envia" takes a new batch.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = 8"));
    enviar({8});
    EXPECT_EQ(lote(recebidos().last()), QStringLiteral("idLote=2"));
}

TEST_F(EnvioMDFeTest, AFailureEndsTheSendAtThatManifest)
{
    liberar(8);
    Resultado falha;
    falha.tipo = Resultado::FalhaSoap;
    falha.mensagem = QStringLiteral("Falha no transmissor");
    roteirizar(falha);

    try {
        enviar({8, kManifestoDemo});
        FAIL() << "the failure went unnoticed";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("falha SOAP: Falha no transmissor"))) << e.message().toStdString();
    }
    EXPECT_EQ(situacao(8), QStringLiteral("P"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("D"));
    EXPECT_EQ(operacoesKit().count(QStringLiteral("EnviarMDFeSincrono")), 1);
}

TEST_F(EnvioMDFeTest, AContingencySendKeepsItsDateAndReasonAndShowsTheGreenLine)
{
    m_mdfe->setModoOperacao(kit::ModoMDFe::moContingencia);
    OpcoesEnvioMDFe contingencia = opcoes();
    contingencia.formaEmissao = {2, QStringLiteral("CONTINGENCIA")};
    contingencia.motivoContingencia = QStringLiteral("Falha de comunicação com a SEFAZ");

    const QDateTime antes = BuscaDataHoraServidor().addSecs(-1);
    const TRetornoManager retorno = enviar({kManifestoDemo}, contingencia);
    EXPECT_EQ(retorno.situacao, QStringLiteral("P"));
    EXPECT_EQ(retorno.codigoRetorno, QStringLiteral("999"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("P"));
    EXPECT_EQ(coluna("FORMA_EMISSAO", kManifestoDemo).toInt(), 2);
    EXPECT_GE(coluna("CONTINGENCIA_DATA", kManifestoDemo).toDateTime(), antes);
    EXPECT_EQ(coluna("CONTINGENCIA_JUSTIFICATIVA", kManifestoDemo).toString(),
              QStringLiteral("Falha de comunicação com a SEFAZ"));
    EXPECT_TRUE(recebidos().first().contains(QStringLiteral("\r\nTPEMIS_15=2\r\n")));
    EXPECT_EQ(m_log.linhas.last().texto, QStringLiteral("MDFe: 000000107 : Resultado: MDFe emitido em Contingência"));
    EXPECT_EQ(m_log.linhas.last().cor, kVerde);

    // Issued normally again, the manifest forgets the contingency.
    TMDFe mdfe;
    mdfe.id_mdfe = kManifestoDemo;
    gravarFormaEmissaoMDFe(mdfe, 1, QStringLiteral("ignorado"));
    EXPECT_EQ(coluna("FORMA_EMISSAO", kManifestoDemo).toInt(), 1);
    EXPECT_TRUE(coluna("CONTINGENCIA_DATA", kManifestoDemo).isNull());
    EXPECT_TRUE(coluna("CONTINGENCIA_JUSTIFICATIVA", kManifestoDemo).isNull());
}

struct CasoVerificacao
{
    const char* nome;
    QList<int> selecionados;
    const char* preparo;
    bool contingenciaSemMotivo;
    QString aviso;
};

TEST_F(EnvioMDFeTest, TheChecksRefuseBeforeAnyKitCall)
{
    const QString emDigitacao = QStringLiteral("Atenção! Somente é permitido enviar MDFe em Digitação!\r"
                                               "Utilize o botão resolver caso tenha MDFe em Processamento.");
    const auto notaPendente = [](const char* numero) {
        return QStringLiteral("Atenção! Não foi possível transmitir MDFe: Documento %1\r"
                              "Possui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência.")
            .arg(QLatin1String(numero));
    };
    const CasoVerificacao casos[] = {
        {"nothing selected", {}, nullptr, false, QStringLiteral("Atenção! Selecione um MDFe para prosseguir! ")},
        {"a manifest in process", {6}, nullptr, false, emDigitacao},
        {"every selected manifest is checked, not only the first", {kManifestoDemo, 6}, nullptr, false, emDigitacao},
        {"contingency needs its reason", {kManifestoDemo}, nullptr, true,
         QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! ")},
        {"a note of the romaneio in typing", {kManifestoDemo},
         "UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 603", false, notaPendente("107")},
        {"a note in process of the second manifest's romaneio", {kManifestoDemo, 9},
         "BEGIN UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 603; "
         "UPDATE MERVA_FIS.MDFE SET SEQUENCIAL_ROMANEIO = DECODE(ID_MDFE, 9, 501, NULL) WHERE ID_MDFE IN (7, 9); END;",
         false, notaPendente("109")},
    };
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SEQUENCIAL_ROMANEIO = 501 WHERE ID_MDFE = 7"));
    for (const CasoVerificacao& caso : casos) {
        SCOPED_TRACE(caso.nome);
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 603"));
        if (caso.preparo)
            exec(QString::fromUtf8(caso.preparo));
        OpcoesEnvioMDFe escolha = opcoes();
        if (caso.contingenciaSemMotivo)
            escolha.formaEmissao = {2, QStringLiteral("CONTINGENCIA")};
        QStringList avisos;
        bool iniciou = false;
        EnvioMDFe envio(*m_mdfe, m_banco.database(), m_log);
        const auto retorno = envio.enviarSelecao(
            selecionar(caso.selecionados), caso.selecionados, escolha,
            [&](const QString& aviso) { avisos.append(aviso); }, [&] { iniciou = true; });
        EXPECT_FALSE(retorno.has_value());
        EXPECT_EQ(avisos, QStringList{caso.aviso});
        EXPECT_FALSE(iniciou);
    }
    EXPECT_EQ(chamadasKit(), 0);
    EXPECT_TRUE(m_log.linhas.isEmpty());
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("D"));
}

TEST_F(EnvioMDFeTest, NotesReadyForTheRomaneioLetTheSendGoOn)
{
    // Authorised, cancelled, printed on a form (T) and typed in contingency all pass.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SEQUENCIAL_ROMANEIO = 501 WHERE ID_MDFE = 7"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 2 WHERE ID_NOTA_FISCAL = 603"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'T' WHERE ID_NOTA_FISCAL = 604"));
    QStringList avisos;
    bool iniciou = false;
    EnvioMDFe envio(*m_mdfe, m_banco.database(), m_log);
    const auto retorno = envio.enviarSelecao(
        selecionar({kManifestoDemo}), {kManifestoDemo}, opcoes(), [&](const QString& aviso) { avisos.append(aviso); },
        [&] { iniciou = true; });
    EXPECT_TRUE(avisos.isEmpty());
    EXPECT_TRUE(iniciou);
    ASSERT_TRUE(retorno.has_value());
    EXPECT_EQ(retorno->situacao, QStringLiteral("A"));
}

TEST_F(EnvioMDFeTest, TheResolveCheckWantsManifestsInProcess)
{
    selecionar({kManifestoDemo});
    EXPECT_EQ(verificarOperacaoMDFe(QStringLiteral("R"), opcoes()),
              QStringLiteral("Atenção! Somente é permitido resolver MDFe em Processamento!\r"
                             "Utilize o botão enviar caso tenha MDFe em Digitação."));
    selecionar({6});
    EXPECT_EQ(verificarOperacaoMDFe(QStringLiteral("R"), opcoes()), QString());
}

TEST(LinhaRetornoMDFe, ColoursFollowTheStatus)
{
    struct Caso
    {
        const char* situacao;
        const char* formaEmissao;
        QString texto;
        QColor cor;
    };
    const QString completa = QStringLiteral("MDFe: 000000107 : Resultado: 100  Texto");
    const QString curta = QStringLiteral("MDFe: 000000107 : Resultado: Texto");
    const Caso casos[] = {
        {"C", "NORMAL", curta, kVerde},       {"P", "CONTINGENCIA", curta, kVerde},
        {"P", "NORMAL", completa, kVermelho}, {"D", "NORMAL", completa, kVermelho},
        {"G", "NORMAL", completa, kVermelho}, {"A", "NORMAL", completa, kVerde},
        {"E", "NORMAL", completa, kVerde},    {"X", "NORMAL", completa, QColor(Qt::black)},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.situacao);
        TRetornoManager retorno;
        retorno.situacao = QLatin1String(caso.situacao);
        retorno.descricaoFormaEmissao = QLatin1String(caso.formaEmissao);
        retorno.numero_documento = QStringLiteral("000000107");
        retorno.codigoRetorno = QStringLiteral(" 100 ");
        retorno.descricaoRetorno = QStringLiteral("Texto");
        const LinhaRetornoMDFe linha = linhaRetornoMDFe(retorno);
        EXPECT_EQ(linha.texto, caso.texto);
        EXPECT_EQ(linha.cor, caso.cor);
    }
}

class SituacaoMDFeTest : public MDFeFixture
{
protected:
    TRetornoManager retorno(const char* letra)
    {
        TRetornoManager r;
        r.id_documento = 9;
        r.situacao = QLatin1String(letra);
        r.protocolo = QStringLiteral("141240000000009");
        r.dataAutorizacao = QStringLiteral("05/03/2024 14:07:09");
        r.dataCancelamento = QStringLiteral("06/03/2024 08:00:00");
        r.dataEncerramento = QStringLiteral("07/03/2024 09:30:00");
        r.protocoloEncerramento = QStringLiteral("241240000000010");
        return r;
    }
};

TEST_F(SituacaoMDFeTest, EachLetterStoresItsState)
{
    struct Caso
    {
        const char* letra;
        bool aplicarDigitacao;
        const char* esperado;
    };
    const Caso casos[] = {{"P", false, "P"}, {"D", false, "P"}, {"D", true, "D"}, {"A", false, "A"},
                          {"G", false, "G"}, {"X", true, "G"},  {"C", false, "C"}, {"E", false, "E"}};
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET XML_CANCELAMENTO = 'anterior' WHERE ID_MDFE = 9"));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.letra);
        aplicarSituacaoMDFe(retorno(caso.letra), caso.aplicarDigitacao);
        EXPECT_EQ(coluna("SITUACAO_MDFE", 9).toString(), QLatin1String(caso.esperado));
    }
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", 9).toString(), QStringLiteral("141240000000009"));
    EXPECT_EQ(coluna("DATA_AUTORIZACAO", 9).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(coluna("DATA_CANCELAMENTO", 9).toDateTime(), QDateTime(QDate(2024, 3, 6), QTime(8, 0)));
    EXPECT_EQ(coluna("USUARIO_CANCELAMENTO", 9).toString(), QStringLiteral("MERVA"));
    EXPECT_EQ(coluna("XML_CANCELAMENTO", 9).toString(), QStringLiteral("anterior")) << "an empty reply keeps it";
    EXPECT_EQ(coluna("DATA_ENCERRAMENTO", 9).toDateTime(), QDateTime(QDate(2024, 3, 7), QTime(9, 30)));
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO_ENCERRAMENTO", 9).toString(), QStringLiteral("241240000000010"));
    EXPECT_EQ(coluna("USUARIO_ENCERRAMENTO", 9).toString(), QStringLiteral("MERVA"));

    // Back in typing, the manifest is issued normally again.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET FORMA_EMISSAO = 2 WHERE ID_MDFE = 9"));
    setarSituacaoMDFeDigitacao(9);
    EXPECT_EQ(coluna("FORMA_EMISSAO", 9).toInt(), 1);

    // The authorised and closed writers store only their own letter.
    setarSituacaoMDFeAutorizado(retorno("P"));
    setarSituacaoMDFeEncerrado(retorno("A"));
    EXPECT_EQ(coluna("SITUACAO_MDFE", 9).toString(), QStringLiteral("D"));
}

TEST_F(SituacaoMDFeTest, AFailingWriterRaisesWithItsPrefixAndStoresNothing)
{
    TRetornoManager autorizado = retorno("A");
    autorizado.dataAutorizacao = QStringLiteral("31/02/2024 25:00:00");
    try {
        setarSituacaoMDFeAutorizado(autorizado);
        FAIL() << "stored a date that does not exist";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Problemas ao setar a MDFe para Autorizada\r")))
            << e.message().toStdString();
    }
    EXPECT_EQ(coluna("SITUACAO_MDFE", 9).toString(), QStringLiteral("D"));

    try {
        setarSituacaoMDFeCancelado(9, QString(), {QStringLiteral("<retEvento/>")}, QStringLiteral("data"));
        FAIL() << "stored a date that does not exist";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Problemas ao setar a MDFe Cancelado\r")))
            << e.message().toStdString();
    }
    EXPECT_EQ(coluna("SITUACAO_MDFE", 9).toString(), QStringLiteral("D"));
    EXPECT_TRUE(coluna("XML_CANCELAMENTO", 9).isNull());

    // An empty XML is no XML.
    gravarXMLMDFe(9, {});
    EXPECT_TRUE(coluna("ARQUIVO_MDFE", 9).isNull());
}

} // namespace

namespace {

QString valorSignature(const QString& xml)
{
    return xml.section(QStringLiteral("<SignatureValue>"), 1).section(QStringLiteral("</SignatureValue>"), 0, 0);
}

} // namespace

// Issued offline in contingency and printed: once the service answers, "Resolve" and "Envia" each
// transmit that very document (its key with tpEmis 2, its signature), and its authorisation is
// stored with it.
TEST_F(EnvioMDFeTest, AContingencyManifestIsAuthorisedUnderItsPrintedKeyOnResolveAndOnSend)
{
    for (const bool peloResolve : {true, false}) {
        SCOPED_TRACE(peloResolve ? "Resolve" : "Envia");
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D', FORMA_EMISSAO = 1, NUMERO_PROTOCOLO = NULL, "
                            "ARQUIVO_MDFE = NULL, USUARIO_TRANSMISSAO = NULL, CHAVE_ACESSO = :CHAVE WHERE ID_MDFE = 7"),
             {{"CHAVE", kChave7}});
        standin::sefaz::SefazEmProcesso autoridade;
        confiarNaRaiz(autoridade.sefaz());
        autoridade.roteiro().relogio(QDateTime::fromString(QStringLiteral("2024-03-05T14:07:09-03:00"), Qt::ISODate));

        m_mdfe->setModoOperacao(kit::ModoMDFe::moContingencia);
        OpcoesEnvioMDFe contingencia = opcoes();
        contingencia.formaEmissao = {2, QStringLiteral("CONTINGENCIA")};
        contingencia.motivoContingencia = QStringLiteral("Falha de comunicação com a SEFAZ");
        ASSERT_EQ(enviar({kManifestoDemo}, contingencia).codigoRetorno, QStringLiteral("999"));
        const QString chave = coluna("CHAVE_ACESSO", kManifestoDemo).toString();
        const QString impresso = coluna("ARQUIVO_MDFE", kManifestoDemo).toString();
        ASSERT_EQ(chave.mid(34, 1), QStringLiteral("2"));
        ASSERT_FALSE(valorSignature(impresso).isEmpty());
        EXPECT_TRUE(autoridade.inspecao().atendimentos(QStringLiteral("MDFeRecepcaoSinc")).isEmpty());

        m_mdfe->setModoOperacao(kit::ModoMDFe::moNormal);
        OpcoesEnvioMDFe normal = opcoes();
        normal.formaEmissao = {1, QStringLiteral("NORMAL")};
        TRetornoManager retorno;
        if (peloResolve) {
            retorno = ResolucaoMDFe(*m_mdfe, m_banco.database(), m_log).resolverMDFe(kManifestoDemo, chave);
        } else {
            QStringList avisos;
            const auto enviado = EnvioMDFe(*m_mdfe, m_banco.database(), m_log)
                                     .enviarSelecao(selecionar({kManifestoDemo}), {kManifestoDemo}, normal,
                                                    [&](const QString& aviso) { avisos << aviso; });
            EXPECT_TRUE(avisos.isEmpty()) << avisos.join(QLatin1Char('\n')).toStdString();
            ASSERT_TRUE(enviado.has_value());
            retorno = *enviado;
        }

        EXPECT_EQ(retorno.situacao, QStringLiteral("A")) << m_log.textos().join(QLatin1Char('\n')).toStdString();
        const QList<standin::sefaz::Atendimento> envios =
            autoridade.inspecao().atendimentos(QStringLiteral("MDFeRecepcaoSinc"));
        ASSERT_EQ(envios.size(), 1);
        EXPECT_EQ(valorSignature(envios.first().mensagem), valorSignature(impresso));
        const standin::sefaz::EstadoDocumento estado = autoridade.inspecao().estado(chave);
        EXPECT_EQ(estado.situacao, QStringLiteral("AUTORIZADO"));
        EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
        EXPECT_EQ(coluna("CHAVE_ACESSO", kManifestoDemo).toString(), chave);
        EXPECT_EQ(coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString(), estado.nProt);
        const QString guardado = coluna("ARQUIVO_MDFE", kManifestoDemo).toString();
        EXPECT_TRUE(guardado.contains(QStringLiteral("<mdfeProc")));
        EXPECT_EQ(valorSignature(guardado), valorSignature(impresso));
    }
}

// Released in Paraná, its emitter moved to Mato Grosso before the first send: the key carries
// the state the emitter is in now. A manifest transmitted before keeps the key it went with.
TEST_F(EnvioMDFeTest, ANeverTransmittedManifestIsKeyedFromItsEmittersCurrentState)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.ENTIDADE SET UF = 'MT' WHERE ID_ENTIDADE = "
                        "(SELECT EMITENTE_ID_ENTIDADE FROM MERVA_FIS.MDFE WHERE ID_MDFE = 7)"));
    const QString ufMT = valor(QStringLiteral("SELECT CODIGO_ORGAO_SEFAZ FROM MERVA_MAT.ESTADO WHERE UF = 'MT'")).toString();
    ASSERT_EQ(ufMT, QStringLiteral("51"));
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET USUARIO_TRANSMISSAO = 'OUTRO' WHERE ID_MDFE = 7"));
    atualizarUFChaveMDFe(kManifestoDemo);
    EXPECT_EQ(coluna("CHAVE_ACESSO", kManifestoDemo).toString(), kChave7);

    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET USUARIO_TRANSMISSAO = NULL WHERE ID_MDFE = 7"));
    m_mdfe->setUF(QStringLiteral("MT"));
    enviar({kManifestoDemo});
    const QString chave = coluna("CHAVE_ACESSO", kManifestoDemo).toString();
    EXPECT_EQ(chave.left(2), ufMT);
    EXPECT_EQ(chave.mid(2, 41), kChave7.mid(2, 41));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A")) << m_log.textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_sefaz.inspecao().estado(chave).situacao, QStringLiteral("AUTORIZADO"));
}
