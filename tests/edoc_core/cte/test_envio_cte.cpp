#include "edoc_core/cte/envio_cte.h"

#include "cte_fixture.h"
#include "edoc_core/cte/situacao_cte.h"
#include "edoc_core/cte/validacao_tags_cte.h"
#include "platform/core/error.h"
#include "platform/kit/cte_xml.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/validacao_esquema.h"
#include "standin/services/sefaz/sefaz_simulada.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using standin::sefaz::Componente;
using standin::sefaz::Resultado;

class EnvioCTeTest : public CTeFixture
{
protected:
    QString situacao(int id) { return colunaCTe("SITUACAO", id).toString(); }
};

TEST_F(EnvioCTeTest, ACTeInTypingIsAuthorisedWithProtocolDateAndTheStoredXml)
{
    const TRetornoManager retorno = enviarCTe({501});

    const standin::sefaz::EstadoDocumento autoridade = m_sefaz.inspecao().estado(kChave501);
    ASSERT_EQ(autoridade.situacao, QStringLiteral("AUTORIZADO")) << m_log.textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(retorno.situacao, QStringLiteral("A"));
    EXPECT_EQ(situacao(501), QStringLiteral("A"));
    EXPECT_EQ(colunaCTe("NUMERO_PROTOCOLO", 501).toString(), autoridade.nProt);
    EXPECT_FALSE(colunaCTe("DATA_AUTORIZACAO", 501).isNull());
    EXPECT_EQ(colunaCTe("FORMA_EMISSAO", 501).toInt(), 1);
    EXPECT_EQ(colunaCTe("USUARIO_TRANSMISSAO", 501).toString(), QStringLiteral("MERVA"));
    const QString xml = colunaCTe("ARQUIVO_CTE", 501).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>") + autoridade.nProt + QStringLiteral("</nProt>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Signature")));

    ASSERT_EQ(m_log.linhas.size(), 4);
    EXPECT_EQ(m_log.textos().mid(0, 2), (QStringList{QStringLiteral("CTe 2001 enviado a SEFAZ."),
                                                     QStringLiteral("CTe 2001 aguardando retorno da SEFAZ")}));
    EXPECT_EQ(m_log.linhas[2].texto, QStringLiteral("CTe: 000002001 : Resultado: 100  ") + autoridade.xMotivo);
    EXPECT_EQ(m_log.linhas[2].cor, kVerde);
}

TEST_F(EnvioCTeTest, ACTeWhoseTagsFailIsSkippedAndTheNextOneIsStillSent)
{
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE_VEICULO SET CAPACIDADE_KG = 1234567 WHERE ID_CTE = 501"));
    enviarCTe({501, 502});

    EXPECT_EQ(situacao(501), QStringLiteral("D"));
    EXPECT_TRUE(colunaCTe("ARQUIVO_TX2", 501).isNull());
    EXPECT_EQ(situacao(502), QStringLiteral("A"));
    EXPECT_EQ(m_log.linhas[0].texto, QString());
    EXPECT_EQ(m_log.linhas[1].texto,
              QStringLiteral("ERRO TAG CTe ") + kChave501 +
                  QStringLiteral(".O campo Capacidade (KG) do Veículo ABC1D23 ultrapassou 6 caracteres."));
    EXPECT_EQ(m_log.linhas[1].cor, kVermelho);
}

TEST_F(EnvioCTeTest, TheSendOrderIsTheGridsAndOnlySelectedRowsGo)
{
    // The grid shows 503 (not selected), 502, 501: 502 goes first, 503 not at all.
    EnvioCTe envio(*m_kitCTe, m_log);
    envio.enviarLoteCTe(selecionarCTe({501, 502}), {503, 502, 501}, {});
    EXPECT_EQ(m_log.textos().filter(QStringLiteral("enviado a SEFAZ")),
              (QStringList{QStringLiteral("CTe 2002 enviado a SEFAZ."), QStringLiteral("CTe 2001 enviado a SEFAZ.")}));
    EXPECT_EQ(situacao(501), QStringLiteral("A"));
    EXPECT_EQ(situacao(502), QStringLiteral("A"));
    EXPECT_EQ(situacao(503), QStringLiteral("D"));
}

TEST_F(EnvioCTeTest, AnFsdaCTeKeepsItsReasonAndStaysInProcessRegistered)
{
    m_kitCTe->setModoOperacao(kit::ModoCTe::moFSDA);
    OpcoesEnvioCTe fsda;
    fsda.formaEmissao = {5, QStringLiteral("FS-DA")};
    fsda.motivoContingencia = QStringLiteral("Sefaz fora do ar desde as 13h");
    const TRetornoManager retorno = enviarCTe({501}, fsda);
    EXPECT_EQ(situacao(501), QStringLiteral("P")) << m_log.textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(colunaCTe("FORMA_EMISSAO", 501).toInt(), 5);
    // The key carries the issue mode: digit 35 is 5, and the check digit follows.
    const QString chave = colunaCTe("CHAVE_ACESSO", 501).toString();
    EXPECT_EQ(chave.left(34) + chave.mid(35, 8), kChave501.left(34) + kChave501.mid(35, 8));
    EXPECT_EQ(chave.mid(34, 1), QStringLiteral("5"));
    EXPECT_EQ(chave.right(1).toInt(), kit::digitoChave(chave.left(43)));
    // Registered by the kit alone: the authority gets the CT-e when it is transmitted (resolve).
    EXPECT_FALSE(m_sefaz.inspecao().estado(chave).existe);
    EXPECT_EQ(colunaCTe("CONTINGENCIA_JUSTIFICATIVA", 501).toString(), fsda.motivoContingencia);
    EXPECT_FALSE(colunaCTe("CONTINGENCIA_DATA", 501).isNull());
    EXPECT_TRUE(colunaCTe("ARQUIVO_TX2", 501).toString().contains(QStringLiteral("XJUST_603=Sefaz fora do ar desde as 13h")));
    // Registered, not authorised: the line is green without the code.
    EXPECT_EQ(m_log.linhas[2].texto, QStringLiteral("CTe: 000002001 : Resultado: ") + retorno.descricaoRetorno);
    EXPECT_EQ(m_log.linhas[2].cor, kVerde);
}

TEST_F(EnvioCTeTest, TheSendIsRefusedWithTheChecksWarningsAndNothingWritten)
{
    struct Caso
    {
        const char* nome;
        std::function<void()> preparar;
        OpcoesEnvioCTe opcoes;
        QStringList avisos;
    };
    OpcoesEnvioCTe fsda;
    fsda.formaEmissao = {5, QStringLiteral("FS-DA")};
    OpcoesEnvioCTe romaneio;
    romaneio.romaneioComViagem = true;
    const std::vector<Caso> casos = {
        {"FS-DA sem motivo", [] {}, fsda, {QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! ")}},
        {"fora de digitação",
         [this] { exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 502")); },
         {},
         {QStringLiteral("Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão resolver "
                         "caso tenha CTe em Processamento.")}},
        {"notas não autorizadas",
         [this] {
             exec(QStringLiteral("UPDATE MERVA_FIS.CTE_VIAGEM_PEDIDO SET SEQUENCIAL_PEDIDO = 9901 "
                                 "WHERE ID_CTE_VIAGEM_PEDIDO = 521"));
             exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, SITUACAO, NUMERO_DOCUMENTO) "
                                 "VALUES (9901, 'D', 777)"));
             exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, SITUACAO, NUMERO_DOCUMENTO) "
                                 "VALUES (9902, 'A', 778)"));
             exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
                                 "SEQUENCIAL_PEDIDO) VALUES (9901, 9901, 9901)"));
             exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
                                 "SEQUENCIAL_PEDIDO) VALUES (9902, 9902, 9901)"));
         },
         romaneio,
         {QStringLiteral("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\rVerifique: \r"
                         "CTe 2001 - NFe 777,CTe 2002 - NFe 777")}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.preparar();
        QStringList avisos;
        EnvioCTe envio(*m_kitCTe, m_log);
        const auto enviado = envio.enviarSelecao(selecionarCTe({501, 502}), {501, 502}, caso.opcoes,
                                                 [&](const QString& a) { avisos.append(a); });
        EXPECT_FALSE(enviado.has_value());
        EXPECT_EQ(avisos, caso.avisos);
        EXPECT_EQ(situacao(501), QStringLiteral("D"));
        EXPECT_TRUE(colunaCTe("ARQUIVO_TX2", 501).isNull());
        EXPECT_TRUE(colunaCTe("FORMA_EMISSAO", 501).toInt() == 1);
        EXPECT_TRUE(m_diario.diario().isEmpty());
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = 502"));
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE_VIAGEM_PEDIDO SET SEQUENCIAL_PEDIDO = NULL"));
    }

    QStringList vazio;
    EnvioCTe envio(*m_kitCTe, m_log);
    EXPECT_FALSE(envio.enviarSelecao(selecionarCTe({}), {}, {}, [&](const QString& a) { vazio.append(a); }));
    EXPECT_EQ(vazio, QStringList{QStringLiteral("Atenção! Selecione um CTe para prosseguir! ")});
}

TEST_F(EnvioCTeTest, ResolveIsRefusedOutsideTheNormalModeAndAppliesTheAuthoritysAnswer)
{
    enviarCTe({501});
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'P', NUMERO_PROTOCOLO = NULL WHERE ID_CTE = 501"));
    m_log.linhas.clear();

    QStringList avisos;
    EnvioCTe envio(*m_kitCTe, m_log);
    OpcoesEnvioCTe contingencia;
    contingencia.formaEmissao = {7, QStringLiteral("SVC-RS")};
    EXPECT_FALSE(envio.resolverSelecao(selecionarCTe({501}), contingencia, [&](const QString& a) { avisos.append(a); }));
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!")});
    const QList<kit::Chamada> chamadas = m_diario.diario();
    EXPECT_TRUE(std::none_of(chamadas.cbegin(), chamadas.cend(),
                             [](const kit::Chamada& c) { return c.operacao == QLatin1String("ConsultarCT"); }));
    EXPECT_EQ(situacao(501), QStringLiteral("P"));

    EXPECT_TRUE(envio.resolverSelecao(selecionarCTe({501}), {}, [&](const QString& a) { avisos.append(a); }));
    EXPECT_EQ(situacao(501), QStringLiteral("A"));
    EXPECT_EQ(colunaCTe("NUMERO_PROTOCOLO", 501).toString(), m_sefaz.inspecao().estado(kChave501).nProt);
    EXPECT_EQ(m_log.textos().first(), QStringLiteral("Consultando CTe ..."));
}

TEST_F(EnvioCTeTest, CancellationAnswers101And135AreStoredAndOthersRaiseTheirMessage)
{
    for (const char* codigo : {"101", "135"}) {
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 501"));
        EXPECT_EQ(validaRetornoCancelamentoCTe(QStringLiteral("141240000012345"), QLatin1String(codigo),
                                               QStringLiteral("Evento registrado"), QStringLiteral("Erro de digitação"),
                                               501, QStringLiteral("05/03/2024 15:00:00"), m_log),
                  QLatin1String(codigo));
        EXPECT_EQ(situacao(501), QStringLiteral("C"));
        EXPECT_EQ(colunaCTe("NUMERO_PROTOCOLO_CANCELAMENTO", 501).toString(), QStringLiteral("141240000012345"));
        EXPECT_EQ(colunaCTe("USUARIO_CANCELAMENTO", 501).toString(), QStringLiteral("MERVA"));
        EXPECT_EQ(m_log.linhas.last().texto,
                  QStringLiteral("CTe: %1 : Resultado: %2  Evento registrado")
                      .arg(colunaCTe("NUMERO_DOCUMENTO", 501).toString(), QLatin1String(codigo)));
        EXPECT_EQ(m_log.linhas.last().cor, kVerde);
    }
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 502"));
    try {
        validaRetornoCancelamentoCTe(QString(), QStringLiteral("220"), QStringLiteral("Rejeicao: prazo vencido"),
                                     QString(), 502, QString(), m_log);
        FAIL();
    } catch (const platform::Error& e) {
        EXPECT_EQ(platform::messageOf(e), QStringLiteral("Rejeicao: prazo vencido"));
    }
    EXPECT_EQ(situacao(502), QStringLiteral("A"));
}

TEST_F(EnvioCTeTest, StatusSettersKeepWhatTheyDoNotWrite)
{
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET XML_CANCELAMENTO = 'anterior', SITUACAO = 'A' WHERE ID_CTE = 501"));
    setarSituacaoCTeCancelado(501, kChave501, QStringLiteral("R"), {}, QStringLiteral("05/03/2024 15:00:00"));
    EXPECT_EQ(situacao(501), QStringLiteral("C"));
    EXPECT_EQ(colunaCTe("XML_CANCELAMENTO", 501).toString(), QStringLiteral("anterior"));
    EXPECT_EQ(colunaCTe("FATURADO", 501).toInt(), 0);

    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET FORMA_EMISSAO = 5, SITUACAO = 'P' WHERE ID_CTE = 502"));
    TRetornoManager digitacao;
    digitacao.id_documento = 502;
    digitacao.situacao = QStringLiteral("D");
    aplicarSituacaoCTe(digitacao, false);
    EXPECT_EQ(situacao(502), QStringLiteral("P"));
    aplicarSituacaoCTe(digitacao, true);
    EXPECT_EQ(situacao(502), QStringLiteral("D"));
    EXPECT_EQ(colunaCTe("FORMA_EMISSAO", 502).toInt(), 1);
}

TEST(ValidacaoTagsCTe, FederationUnitsAreReadInPairs)
{
    EXPECT_TRUE(validarUF(QString()));
    EXPECT_TRUE(validarUF(QStringLiteral("sp")));
    EXPECT_TRUE(validarUF(QStringLiteral("RO")));
    EXPECT_FALSE(validarUF(QStringLiteral("PM")));
    EXPECT_FALSE(validarUF(QStringLiteral("XX")));
}

class ValidacaoTagsCTeTest : public CTeFixture
{
};

TEST_F(ValidacaoTagsCTeTest, EachFaultIsARedLineAfterOneEmptyOne)
{
    struct Caso
    {
        const char* nome;
        const char* sql;
        bool valido;
        QStringList falhas;
    };
    const QString p = QStringLiteral("ERRO TAG CTe K");
    const std::vector<Caso> casos = {
        {"capacidade de seis dígitos", "UPDATE MERVA_FIS.CTE_VEICULO SET CAPACIDADE_KG = 123456", true, {}},
        {"capacidade de sete dígitos e UF da placa", "UPDATE MERVA_FIS.CTE_VEICULO SET CAPACIDADE_KG = 1234567, UF = 'PM'",
         false,
         {p + QStringLiteral(".O campo Capacidade (KG) do Veículo ABC1D23 ultrapassou 6 caracteres."),
          p + QStringLiteral(".O campo UF Placa do Veículo ABC1D23 está incorreto.")}},
        {"UF do proprietário", "UPDATE MERVA_FIS.CTE_VEICULO SET PROPRIEDADE = 'T', PROPRIETARIO_UF = 'ZZ'", false,
         {p + QStringLiteral(".O campo UF do Proprietário do Veículo ABC1D23 está incorreto.")}},
        {"situação 20 sem redução", "UPDATE MERVA_FIS.CTE SET ICMS_CST = '20', ICMS_ALIQUOTA_REDUCAO = 0", false,
         {p + QStringLiteral(".O campo Alíquota Redução ICMS deverá ser preenchido.")}},
        {"situação 00 sem valores", "UPDATE MERVA_FIS.CTE SET ICMS_BASE_CALCULO = NULL, ICMS_VALOR = NULL", false,
         {p + QStringLiteral(".O campo Base de Cálculo ICMS deverá ser preenchido."),
          p + QStringLiteral(".O campo Valor Imposto ICMS deverá ser preenchido.")}},
        {"situação 60 sem alíquota", "UPDATE MERVA_FIS.CTE SET ICMS_CST = '60', ICMS_ALIQUOTA = NULL", false,
         {p + QStringLiteral(".O campo Alíquota ICMS deverá ser preenchido.")}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        exec(QLatin1String(caso.sql) + QStringLiteral(" WHERE ID_CTE = 501"));
        m_log.linhas.clear();
        EXPECT_EQ(validarTagsCTe(QStringLiteral("K"), 501, m_log), caso.valido);
        QStringList esperado;
        if (!caso.falhas.isEmpty())
            esperado = QStringList{QString()} + caso.falhas;
        EXPECT_EQ(m_log.textos(), esperado);
        for (const auto& linha : m_log.linhas)
            EXPECT_EQ(linha.cor, kVermelho);
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE_VEICULO SET CAPACIDADE_KG = 32000, UF = 'PR', PROPRIEDADE = 'P', "
                            "PROPRIETARIO_UF = NULL WHERE ID_CTE = 501"));
        exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET ICMS_CST = '00', ICMS_BASE_CALCULO = 3200, ICMS_ALIQUOTA = 12, "
                            "ICMS_VALOR = 384, ICMS_ALIQUOTA_REDUCAO = NULL WHERE ID_CTE = 501"));
    }

    exec(QStringLiteral("DELETE FROM MERVA_FIS.CTE_VEICULO WHERE ID_CTE = 501"));
    m_log.linhas.clear();
    EXPECT_TRUE(validarTagsCTe(QStringLiteral("K"), 501, m_log));
    ASSERT_EQ(m_log.linhas.size(), 1);
    EXPECT_EQ(m_log.linhas[0].texto, QStringLiteral("ERRO CTE: K. É necessário informar um veículo."));
    EXPECT_EQ(m_log.linhas[0].cor, QColor(Qt::black));
}

} // namespace

namespace {

class EsquemaCTeTest : public CTeFixture
{
};

// What reaches the authority and what it answers, all by the CT-e 4.00 schemas: the CT-e with its
// QR code (its road modal on its own), the reply, and a cancellation event with its reply.
TEST_F(EsquemaCTeTest, EveryCTeMessageIsValidByTheOfficialSchemas)
{
    exec(QStringLiteral("UPDATE MERVA_FIS.CTE SET ICMS_CST = '20', ICMS_ALIQUOTA_REDUCAO = 10, TOMADOR_PAPEL = 3 "
                        "WHERE ID_CTE = 502"));
    enviarCTe({501, 502});
    ASSERT_EQ(colunaCTe("SITUACAO", 501).toString(), QStringLiteral("A")) << m_log.textos().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(colunaCTe("SITUACAO", 502).toString(), QStringLiteral("A"));
    const QList<standin::sefaz::Atendimento> envios = m_sefaz.inspecao().atendimentos(QStringLiteral("CTeRecepcaoSincV4"));
    ASSERT_EQ(envios.size(), 2);
    for (const auto& envio : envios) {
        EXPECT_TRUE(kit::cte::validarCTe(envio.mensagem).isEmpty()) << kit::descreverFalhas(kit::cte::validarCTe(envio.mensagem)).toStdString();
        EXPECT_TRUE(envio.mensagem.contains(QStringLiteral("<qrCodCTe>") + kit::cte::kUrlConsulta + QStringLiteral("?chCTe=")));
        EXPECT_TRUE(kit::validarEsquema(envio.resposta, kit::esquema::kRetCTe).isEmpty()) << envio.resposta.toStdString();
    }

    const QString resposta = m_kitCTe->CancelarCTEvento(kChave501, colunaCTe("NUMERO_PROTOCOLO", 501).toString(),
                                                        QStringLiteral("Erro de digitação no valor do frete"),
                                                        QStringLiteral("2024-03-05T14:07:30-03:00"), QStringLiteral("1"));
    EXPECT_TRUE(resposta.contains(QStringLiteral("<cStat>135</cStat>"))) << resposta.toStdString();
    const QList<standin::sefaz::Atendimento> eventos = m_sefaz.inspecao().atendimentos(QStringLiteral("CTeRecepcaoEventoV4"));
    ASSERT_EQ(eventos.size(), 1);
    EXPECT_TRUE(kit::validarEsquema(eventos[0].mensagem, kit::esquema::kEventoCTe).isEmpty())
        << kit::descreverFalhas(kit::validarEsquema(eventos[0].mensagem, kit::esquema::kEventoCTe)).toStdString();
    EXPECT_TRUE(kit::validarParte(eventos[0].mensagem, QStringLiteral("evCancCTe"), kit::esquema::kEvCancCTe).isEmpty());
    EXPECT_TRUE(kit::validarEsquema(eventos[0].resposta, kit::esquema::kRetEventoCTe).isEmpty())
        << eventos[0].resposta.toStdString();
}

TEST_F(EsquemaCTeTest, TheAuthorityRefusesACTeOutsideItsSchemasWith215)
{
    QStringList texto{QStringLiteral("Formato=tx2")};
    texto += tx2(503);
    QString assinado = m_kitCTe->AssinarCT(m_kitCTe->GerarXMLporTX2(texto.join(QStringLiteral("\r\n"))));
    assinado.remove(QStringLiteral("<CRT>3</CRT>"));
    const QString resposta = m_kitCTe->EnviarCTSincrono(assinado);
    EXPECT_TRUE(resposta.contains(QStringLiteral("<cStat>215</cStat>"))) << resposta.toStdString();
    EXPECT_TRUE(resposta.contains(QStringLiteral("Falha no schema XML do CT-e")));
    EXPECT_FALSE(m_sefaz.inspecao().estado(kChave503).existe);
}

} // namespace
