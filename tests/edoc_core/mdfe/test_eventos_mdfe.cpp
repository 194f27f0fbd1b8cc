#include "operacoes_fixture.h"

#include "edoc_core/mdfe/cancelamento_mdfe.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/mdfe/condutor_mdfe.h"
#include "edoc_core/mdfe/encerramento_mdfe.h"
#include "edoc_core/mdfe/evento_mdfe.h"
#include "edoc_core/mdfe/resolucao_mdfe.h"
#include "edoc_core/verificacoes_mdfe.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/kit/validacao_esquema.h"
#include "standin/services/manager_edoc/manager_edoc.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using standin::sefaz::Componente;
using standin::sefaz::Resultado;

// The schema package the kit carries, copied out of its resources once for outside tools.
QString esquemasDoKit()
{
    static QTemporaryDir pasta;
    static const bool copiado = [] {
        for (QDirIterator it(QStringLiteral(":/kit/schemas/mdfe-3.00"), QDir::Files); it.hasNext();) {
            const QString origem = it.next();
            QFile::copy(origem, pasta.filePath(QFileInfo(origem).fileName()));
        }
        return true;
    }();
    Q_UNUSED(copiado);
    return pasta.path();
}

void gravar(const QString& arquivo, const QString& texto)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto.toUtf8());
}

Resultado resultado(Resultado::Tipo tipo, const char* cStat = "", const char* xMotivo = "", int consultas = 0)
{
    Resultado r;
    r.tipo = tipo;
    r.cStat = QString::fromUtf8(cStat);
    r.xMotivo = QString::fromUtf8(xMotivo);
    r.mensagem = QString::fromUtf8(xMotivo);
    r.consultas = consultas;
    return r;
}

class EventosMDFeTest : public OperacoesMDFeFixture
{
protected:
    void roteirizar(const QString& operacao, const Resultado& r, const QString& chave = QStringLiteral("*"))
    {
        m_sefaz.roteiro().proxima(Componente::MDFe, operacao, chave, r);
    }
    standin::sefaz::Evento evento(const QString& chave, const char* tipo)
    {
        for (const standin::sefaz::Evento& e : m_sefaz.inspecao().estado(chave).eventos)
            if (e.tpEvento == QLatin1String(tipo))
                return e;
        ADD_FAILURE() << "no event " << tipo;
        return {};
    }
    // The manifests' emitter and company are in Paraná: its zone becomes another than the session's.
    void fusoDoParana(const char* fuso)
    {
        exec(QStringLiteral("UPDATE MERVA_MAT.ESTADO SET FUSO_HORARIO = :FUSO WHERE UF = 'PR'"), {{"FUSO", fuso}});
    }
};

// --- resolve -------------------------------------------------------------------------------------

TEST_F(EventosMDFeTest, ResolveStoresWhatTheAuthorityKnowsOfAManifestLeftInProcess)
{
    struct Caso
    {
        const char* nome;
        Resultado envio;
        const char* situacao;
        QStringList linhas;
        QColor cor;
    };
    const Caso casos[] = {
        {"a lost reply was authorised", resultado(Resultado::RespostaPerdida), "A",
         {QStringLiteral("Consultando MDFe ..."), QStringLiteral("Processando retorno...")}, kVerde},
        {"a rejection goes back to typing", resultado(Resultado::Rejeitar, "539", "Rejeicao: X"), "D",
         {QStringLiteral("Consultando MDFe ..."), QStringLiteral("Processando retorno...")}, kVermelho},
        {"still in process stays so", resultado(Resultado::EmProcessamento, "", "", 5), "P",
         {QStringLiteral("Consultando MDFe ..."), QStringLiteral("Setando parâmetros ..."),
          QStringLiteral("Resolvendo MDFe...")},
         kVermelho},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'D', CHAVE_ACESSO = NULL, NUMERO_PROTOCOLO = NULL, "
                            "ARQUIVO_MDFE = NULL, NUMERO_MDFE = NUMERO_MDFE + 100 WHERE ID_MDFE = 7"));
        liberar(kManifestoDemo);
        const QString chave = coluna("CHAVE_ACESSO", kManifestoDemo).toString();
        roteirizar(QStringLiteral("EnviarMDFeSincrono"), caso.envio);
        try {
            enviar({kManifestoDemo});
        } catch (const platform::Error&) {
            // The lost reply raises; the manifest stays in process.
        }
        ASSERT_EQ(situacao(kManifestoDemo), QStringLiteral("P"));
        exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET FORMA_EMISSAO = 2 WHERE ID_MDFE = 7"));
        m_log.linhas.clear();

        ResolucaoMDFe resolucao(*m_mdfe, m_banco.database(), m_log);
        resolucao.resolverMDFeSelecionados(pagina({kManifestoDemo}), opcoes());

        EXPECT_EQ(situacao(kManifestoDemo), QLatin1String(caso.situacao));
        ASSERT_EQ(m_log.linhas.size(), caso.linhas.size() + 2);
        EXPECT_EQ(m_log.textos().mid(0, caso.linhas.size()), caso.linhas);
        EXPECT_TRUE(m_log.linhas[caso.linhas.size()].texto.startsWith(QStringLiteral("MDFe: ")));
        EXPECT_EQ(m_log.linhas[caso.linhas.size()].cor, caso.cor);
        EXPECT_EQ(m_log.linhas.last().texto, QString());
        const standin::sefaz::EstadoDocumento autoridade = m_sefaz.inspecao().estado(chave);
        if (QLatin1String(caso.situacao) == QLatin1String("A")) {
            EXPECT_EQ(coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString(), autoridade.nProt);
            // The kit's XML is kept, as after a send: the DAMDFE and the e-mail need it.
            EXPECT_TRUE(coluna("ARQUIVO_MDFE", kManifestoDemo).toString().contains(autoridade.nProt));
        } else if (QLatin1String(caso.situacao) == QLatin1String("D")) {
            EXPECT_EQ(coluna("FORMA_EMISSAO", kManifestoDemo).toInt(), 1);
        } else {
            EXPECT_EQ(coluna("FORMA_EMISSAO", kManifestoDemo).toInt(), 2) << "nothing is written";
        }
    }
}

TEST_F(EventosMDFeTest, ResolveRefusesOutsideTheNormalModeAndForManifestsNotInProcess)
{
    ResolucaoMDFe resolucao(*m_mdfe, m_banco.database(), m_log);
    OpcoesEnvioMDFe contingencia = opcoes();
    contingencia.formaEmissao = {2, QStringLiteral("CONTINGENCIA")};
    m_dialogs.answer(ui::Button::Ok);
    resolucao.resolverMDFeSelecionados(pagina({6}), contingencia);
    m_dialogs.answer(ui::Button::Ok);
    resolucao.resolverMDFeSelecionados(pagina({6, kManifestoDemo}), opcoes());
    EXPECT_EQ(mensagens(), (QStringList{QStringLiteral("aviso: Atenção! Somente é possível utilizar o Resolve no modo "
                                                       "Normal!"),
                                        QStringLiteral("aviso: Atenção! Somente é permitido resolver MDFe em "
                                                       "Processamento!\rUtilize o botão enviar caso tenha MDFe em "
                                                       "Digitação.")}));
    EXPECT_TRUE(operacoesKit().isEmpty());
    EXPECT_EQ(situacao(6), QStringLiteral("P"));
}

TEST_F(EventosMDFeTest, AResolveThatFailsIsLoggedAndTheNextManifestFollows)
{
    // Manifest 6 is in process with a key the authority never saw: its answer is 217, typing.
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'P' WHERE ID_MDFE = 3"));
    roteirizar(QStringLiteral("ConsultarMDFe"), resultado(Resultado::FalhaSoap, "", "Sem resposta"));
    ResolucaoMDFe resolucao(*m_mdfe, m_banco.database(), m_log);
    resolucao.resolverMDFeSelecionados(pagina({3, 6}), opcoes());
    EXPECT_EQ(situacao(3), QStringLiteral("P"));
    EXPECT_EQ(situacao(6), QStringLiteral("D"));
    EXPECT_EQ(m_log.textos().filter(QStringLiteral("falha SOAP: Sem resposta")).size(), 1) << qPrintable(m_log.textos().join('\n'));
}

// --- cancellation --------------------------------------------------------------------------------

TEST_F(EventosMDFeTest, TheCancellationCheckWantsAuthorisedOrClosedManifests)
{
    struct Caso
    {
        QList<int> ids;
        QString aviso; // empty: passes
    };
    const Caso casos[] = {
        {{}, QStringLiteral("aviso: Atenção! Selecione uma MDFe para prosseguir! ")},
        {{2, 6, 7}, QStringLiteral("aviso: Não é permitido o cancelamento da(s) MDFe(s) 106,107 pois somente é "
                                   "permitido o cancelamento de MDFe Autorizadas! ")},
        {{1, 2}, QString()},
    };
    for (const Caso& caso : casos) {
        const auto antes = m_dialogs.records().size();
        if (!caso.aviso.isEmpty()) {
            m_dialogs.answer(ui::Button::Ok);
            EXPECT_THROW(validarCancelamentoMDFe(pagina(caso.ids)), platform::Abort);
            EXPECT_EQ(mensagens().mid(int(antes)), QStringList{caso.aviso});
        } else {
            EXPECT_NO_THROW(validarCancelamentoMDFe(pagina(caso.ids)));
            EXPECT_EQ(m_dialogs.records().size(), antes);
        }
    }
}

TEST_F(EventosMDFeTest, AnAcceptedCancellationStoresProtocolJustificationUserDateAndTheEvent)
{
    autorizar(kManifestoDemo);
    fusoDoParana("-04:00");
    const QString protocolo = coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString();
    m_log.linhas.clear();
    TDadosCancelamento dados;
    dados.cancelar = true;
    dados.justificativa = QStringLiteral("Troca do veículo da viagem");

    CancelamentoMDFe cancelamento(*m_mdfe, m_banco.database(), m_log);
    cancelamento.cancelarMDFeSelecionados(pagina({kManifestoDemo}), dados);

    const standin::sefaz::Evento registrado = evento(kChave7, "110111");
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("C"));
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO_CANCELAMENTO", kManifestoDemo).toString(), registrado.nProt);
    EXPECT_EQ(coluna("JUSTIFICATIVA_CANCELAMENTO", kManifestoDemo).toString(), dados.justificativa);
    EXPECT_EQ(coluna("USUARIO_CANCELAMENTO", kManifestoDemo).toString(), QStringLiteral("MERVA"));
    EXPECT_EQ(coluna("DATA_CANCELAMENTO", kManifestoDemo).toDateTime(),
              QDateTime::fromString(registrado.dhRegEvento.left(19), Qt::ISODate));
    EXPECT_FALSE(m_banco.database().inTransaction());
    // The registered event is stored as the authority answered it: the signed event and its reply.
    const QString xml = coluna("XML_CANCELAMENTO", kManifestoDemo).toString();
    EXPECT_TRUE(kit::validarEsquema(xml, kit::esquema::kProcEventoMDFe).isEmpty()) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>") + registrado.nProt + QStringLiteral("</nProt>")));

    // The event's date-time and the separate zone are the emitter state's, the instant the
    // server's clock.
    const QStringList args = argumentos(QStringLiteral("CancelarMDFe"));
    ASSERT_EQ(args.size(), 6);
    EXPECT_EQ(args.mid(0, 3), (QStringList{kChave7, protocolo, dados.justificativa}));
    EXPECT_TRUE(args[3].endsWith(QStringLiteral("-04:00"))) << args[3].toStdString();
    EXPECT_LE(std::abs(QDateTime::fromString(args[3], Qt::ISODate)
                           .secsTo(QDateTime::fromString(QStringLiteral("2024-03-05T14:08:00-03:00"), Qt::ISODate))),
              60);
    EXPECT_EQ(args.mid(4), (QStringList{QStringLiteral("1"), QStringLiteral("-04:00")}));

    EXPECT_EQ(m_log.textos(), (QStringList{QStringLiteral("Configurando Cancelamento..."),
                                           QStringLiteral("Carregando dados Cancelamento..."),
                                           QStringLiteral("Recebendo Retorno..."), QString(),
                                           QStringLiteral("MDFe: 000000107 : Resultado: 135  Evento registrado e "
                                                          "vinculado a MDF-e")}));
    EXPECT_EQ(m_log.linhas.last().cor, kVerde);
}

// A refused event changes nothing stored: the manifest is not even marked in process, and the
// failure says which manifest, with the authority's code and reason.
TEST_F(EventosMDFeTest, ARefusedCancellationChangesNothingStoredAndSaysWhy)
{
    autorizar(kManifestoDemo);
    roteirizar(QStringLiteral("CancelarMDFe"), resultado(Resultado::Rejeitar, "218", "Rejeicao: X"));
    TDadosCancelamento dados;
    dados.cancelar = true;
    dados.justificativa = QStringLiteral("Troca do veículo da viagem");
    CancelamentoMDFe cancelamento(*m_mdfe, m_banco.database(), m_log);
    try {
        cancelamento.cancelarMDFeSelecionados(pagina({kManifestoDemo}), dados);
        FAIL() << "the refusal went unnoticed";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("MDFe: 000000107 : Resultado: 218  Rejeicao: X"));
    }
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    for (const char* c : {"NUMERO_PROTOCOLO_CANCELAMENTO", "JUSTIFICATIVA_CANCELAMENTO", "USUARIO_CANCELAMENTO",
                          "DATA_CANCELAMENTO", "XML_CANCELAMENTO"})
        EXPECT_TRUE(coluna(c, kManifestoDemo).isNull()) << c;
    EXPECT_FALSE(m_banco.database().inTransaction());
}

TEST_F(EventosMDFeTest, OnlyAuthorisedManifestsAreCancelledAndAnUnconfirmedDialogCancelsNothing)
{
    autorizar(kManifestoDemo);
    TDadosCancelamento dados;
    dados.justificativa = QStringLiteral("Troca do veículo da viagem");
    CancelamentoMDFe cancelamento(*m_mdfe, m_banco.database(), m_log);
    cancelamento.cancelarMDFeSelecionados(pagina({1, kManifestoDemo}), dados);
    EXPECT_FALSE(operacoesKit().contains(QStringLiteral("CancelarMDFe")));

    // Closed manifest 1 passes the selection check and is refused on its own; 7 follows.
    dados.cancelar = true;
    m_dialogs.answer(ui::Button::Ok);
    cancelamento.cancelarMDFeSelecionados(pagina({1, kManifestoDemo}), dados);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Atenção! Somente é permitido cancelar uma MDFe na "
                                                      "situação \"Autorizada\"!")});
    EXPECT_EQ(situacao(1), QStringLiteral("E"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("C"));
}

// --- closing -------------------------------------------------------------------------------------

TEST_F(EventosMDFeTest, ClosingStoresTheClosedStateWithTheEventsDateAndProtocol)
{
    autorizar(kManifestoDemo);
    fusoDoParana("-04:00");
    const QString protocolo = coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString();
    m_log.linhas.clear();

    EncerramentoMDFe encerramento(*m_mdfe, m_banco.database(), m_log);
    encerramento.encerrarMDFeSelecionados(pagina({kManifestoDemo}));

    const standin::sefaz::Evento registrado = evento(kChave7, "110112");
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("E"));
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO_ENCERRAMENTO", kManifestoDemo).toString(), registrado.nProt);
    EXPECT_EQ(coluna("DATA_ENCERRAMENTO", kManifestoDemo).toDateTime(),
              QDateTime::fromString(registrado.dhRegEvento.left(19), Qt::ISODate));
    EXPECT_EQ(coluna("USUARIO_ENCERRAMENTO", kManifestoDemo).toString(), QStringLiteral("MERVA"));
    const QString xml = coluna("XML_ENCERRAMENTO", kManifestoDemo).toString();
    EXPECT_TRUE(kit::validarEsquema(xml, kit::esquema::kProcEventoMDFe).isEmpty()) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<tpEvento>110112</tpEvento>")));

    // One zone, the emitter state's, for the date-time, the closing date and the zone argument;
    // the instant is the server's clock (its wall time read in the machine's zone).
    const QStringList args = argumentos(QStringLiteral("EncerrarMDFe"));
    ASSERT_EQ(args.size(), 9);
    const QDateTime dhEvento = QDateTime::fromString(args[2], Qt::ISODate);
    EXPECT_TRUE(args[2].endsWith(QStringLiteral("-04:00"))) << args[2].toStdString();
    const QDateTime servidor(BuscaDataHoraServidor().date(), BuscaDataHoraServidor().time(), Qt::LocalTime);
    EXPECT_LE(std::abs(dhEvento.secsTo(servidor)), 60);
    EXPECT_EQ(args[4], args[2].left(10));
    EXPECT_EQ((QStringList{args[0], args[1], args[3], args[5], args[6], args[7], args[8]}),
              (QStringList{kChave7, protocolo, QStringLiteral("1"), QStringLiteral("41"),
                           valor(QStringLiteral("SELECT EMITENTE_MUNICIPIO_CODIGO FROM MERVA_FIS.V_MDFE "
                                                "WHERE ID_MDFE = 7")).toString(),
                           QStringLiteral("-04:00"), QString()}));

    EXPECT_EQ(m_log.textos().mid(0, 4),
              (QStringList{QStringLiteral("Configurando Encerramento..."), QStringLiteral("Carregando dados Encerramento..."),
                           QStringLiteral("Recebendo Retorno..."), QStringLiteral("Processando retorno...")}));
    EXPECT_TRUE(m_log.linhas.last().texto.startsWith(QStringLiteral("MDFe: 000000107 : Resultado: 132")));
    EXPECT_EQ(m_log.linhas.last().cor, kVerde);
}

TEST_F(EventosMDFeTest, AKitErrorStopsTheClosingLoopBeforeTheNextManifest)
{
    autorizar(kManifestoDemo);
    autorizar(8);
    // The event cannot be signed: the certificate's file is gone.
    m_mdfe->setCaminhoCertificado(QStringLiteral("/sem/certificado.pfx"));
    m_dialogs.answer(ui::Button::Ok);
    EncerramentoMDFe encerramento(*m_mdfe, m_banco.database(), m_log);
    try {
        encerramento.encerrarMDFeSelecionados(pagina({8, kManifestoDemo}));
        FAIL() << "the failure went unnoticed";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Certificado digital não encontrado: certificado.pfx"));
    }
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("erro: Ocorreu um erro durante o Encerramento da MDFe.\rVerifique "
                                                      "a mensagem destacada em vermelho no campo \"Progresso\" !")});
    EXPECT_EQ(operacoesKit().count(QStringLiteral("EncerrarMDFe")), 1);
    EXPECT_EQ(argumentos(QStringLiteral("EncerrarMDFe")).value(0), kChave7);
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    EXPECT_EQ(situacao(8), QStringLiteral("A"));
}

TEST_F(EventosMDFeTest, ARefusedClosingIsAFailureWithTheAuthoritysText)
{
    autorizar(kManifestoDemo);
    roteirizar(QStringLiteral("EncerrarMDFe"), resultado(Resultado::Rejeitar, "462", "Rejeicao: Municipio invalido"));
    m_dialogs.answer(ui::Button::Ok);
    EncerramentoMDFe encerramento(*m_mdfe, m_banco.database(), m_log);
    try {
        encerramento.encerrarMDFeSelecionados(pagina({kManifestoDemo}));
        FAIL() << "the refusal went unnoticed";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("MDFe: 000000107 : Resultado: 462  Rejeicao: Municipio invalido"));
    }
    EXPECT_TRUE(coluna("XML_ENCERRAMENTO", kManifestoDemo).isNull());
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    EXPECT_FALSE(operacoesKit().contains(QStringLiteral("ConsultarMDFe")));
}

TEST_F(EventosMDFeTest, OnlyAuthorisedManifestsAreClosed)
{
    autorizar(kManifestoDemo);
    m_dialogs.answer(ui::Button::Ok);
    EncerramentoMDFe encerramento(*m_mdfe, m_banco.database(), m_log);
    encerramento.encerrarMDFeSelecionados(pagina({6, kManifestoDemo}));
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Atenção! Somente é permitido encerrar uma MDFe na "
                                                      "situação \"Autorizada\"!")});
    EXPECT_EQ(situacao(6), QStringLiteral("P"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("E"));
}

// --- driver inclusion ----------------------------------------------------------------------------

class CondutorMDFeTest : public EventosMDFeTest
{
protected:
    void SetUp() override
    {
        EventosMDFeTest::SetUp();
        m_servidor.semearDemo();
        const quint16 porta = m_servidor.iniciar();
        exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_PORTA = :PORTA"), {{"PORTA", porta}});
        m_servidor.setAutoridadeMDFe([this](const QString& evento) { return m_sefaz.sefaz().ReceberEventoMDFe(evento); },
                                     &KitFixture::certificadoDaEmpresa);
        exec(QStringLiteral("INSERT INTO MERVA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, "
                            "CPF_CNPJ, ATIVA) VALUES (60, 560, :NOME, 'F', '529.982.247-25', 1)"),
             {{"NOME", kNome}});
        exec(QStringLiteral("INSERT INTO MERVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, ID_ENTIDADE, NOME, CODIGO_FUNCAO) "
                            "VALUES (201, 60, :NOME, 2)"),
             {{"NOME", kNome}});
    }
    void TearDown() override
    {
        m_servidor.parar();
        EventosMDFeTest::TearDown();
    }
    int motoristas(int idMdfe)
    {
        return valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :ID"), {{"ID", idMdfe}})
            .toInt();
    }
    void incluir(const QVariant& codigo, const QList<int>& ids)
    {
        InclusaoCondutorMDFe inclusao(m_cliente, m_banco.database(), m_log);
        inclusao.incluirCondutorMDFe(codigo, pagina(ids));
    }

    const QString kNome = QStringLiteral("Zé & Filhos=Transportes");
    standin::ManagerEdocStandin m_servidor;
    ClienteManagerEdoc m_cliente;
};

TEST_F(CondutorMDFeTest, TheServerReceivesTheManifestsOwnDataWithTheNameEncodedAndTheDriverIsAdded)
{
    autorizar(kManifestoDemo);
    autorizar(8);
    const int antes = motoristas(kManifestoDemo);
    // The closing of another manifest just before leaves nothing that the inclusion sends.
    EncerramentoMDFe(*m_mdfe, m_banco.database(), m_log).encerrarMDFeSelecionados(pagina({8}));
    ASSERT_NE(coluna("NUMERO_PROTOCOLO", 8), coluna("NUMERO_PROTOCOLO", kManifestoDemo));
    m_log.linhas.clear();

    incluir(201, {kManifestoDemo});

    const QList<standin::EventoManager> eventos = m_servidor.eventos();
    ASSERT_EQ(eventos.size(), 1);
    EXPECT_EQ(eventos[0].operacao, QStringLiteral("inccond"));
    const net::FormFields& campos = eventos[0].campos;
    QStringList nomes;
    for (const net::FormField& c : campos)
        nomes << c.first;
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("ChaveNota"), QStringLiteral("DHEvento"), QStringLiteral("NumProtocolo"),
                                  QStringLiteral("SequenciaEvento"), QStringLiteral("Documento"),
                                  QStringLiteral("NomeCondutor"), QStringLiteral("CPFCondutor")}));
    EXPECT_EQ(campos[0].second, kChave7);
    EXPECT_EQ(campos[2].second, coluna("NUMERO_PROTOCOLO", kManifestoDemo).toString());
    EXPECT_TRUE(campos[1].second.startsWith(BuscaDataHoraServidor().date().toString(Qt::ISODate)));
    EXPECT_EQ(campos[3].second, QStringLiteral("1"));
    EXPECT_EQ(campos[4].second, QStringLiteral("ICO"));
    EXPECT_EQ(campos[5].second, kNome);
    EXPECT_EQ(campos[6].second, QStringLiteral("52998224725"));
    const QList<standin::RequisicaoGravada> requisicoes =
        m_servidor.http().requisicoes(QStringLiteral("/ManagerAPIWeb/mdfe/inccond"));
    ASSERT_EQ(requisicoes.size(), 1);
    EXPECT_TRUE(requisicoes[0].corpo.contains("&NomeCondutor=Z%C3%A9+%26+Filhos%3DTransportes&"))
        << requisicoes[0].corpo.constData();

    EXPECT_EQ(motoristas(kManifestoDemo), antes + 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT NOME || '/' || CPF || '/' || ID_ENTIDADE FROM MERVA_FIS.MDFE_MOTORISTA "
                                   "WHERE ID_MDFE = 7 ORDER BY ID_MDFE_MOTORISTA DESC"))
                  .toString(),
              kNome + QStringLiteral("/52998224725/60"));
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    EXPECT_EQ(evento(kChave7, "110114").justificativa, kNome + QStringLiteral(" 52998224725"));
    // The driver row keeps the registered event it came with; the answer is logged as the send's.
    const QString xml = valor(QStringLiteral("SELECT XML_INCLUSAO FROM MERVA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 7 "
                                             "ORDER BY ID_MDFE_MOTORISTA DESC"))
                            .toString();
    EXPECT_TRUE(kit::validarEsquema(xml, kit::esquema::kProcEventoMDFe).isEmpty()) << xml.toStdString();
    EXPECT_EQ(m_log.linhas.last().texto,
              QStringLiteral("MDFe: 000000107 : Resultado: 135  Evento registrado e vinculado a MDF-e"));
    EXPECT_EQ(m_log.linhas.last().cor, kVerde);

    // A second inclusion is an event of the next sequence.
    incluir(201, {kManifestoDemo});
    EXPECT_EQ(m_servidor.eventos().last().campos[3].second, QStringLiteral("2"));
    EXPECT_EQ(motoristas(kManifestoDemo), antes + 2);
}

TEST_F(CondutorMDFeTest, NothingIsSentForAnUnknownEmployeeOrWhenTheFirstManifestIsNotAuthorised)
{
    autorizar(kManifestoDemo);
    incluir(999, {kManifestoDemo});
    EXPECT_EQ(m_log.linhas.last().texto, QStringLiteral("Condutor 999não localizado..."));
    EXPECT_EQ(m_log.linhas.last().cor, kVermelho);

    m_dialogs.answer(ui::Button::Ok);
    incluir(201, {6, kManifestoDemo});
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("aviso: Atenção! Somente é permitido inserir um novo condutor "
                                                      "para uma MDFe na situação \"Autorizada\"!")});
    EXPECT_TRUE(m_servidor.http().requisicoes().isEmpty());
    EXPECT_EQ(motoristas(kManifestoDemo), valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_FIS.MDFE_MOTORISTA "
                                                               "WHERE ID_MDFE = 7")).toInt());

    // A driver who left the company is neither offered by the search nor taken by his code.
    exec(QStringLiteral("UPDATE MERVA_RH.FUNCIONARIO SET DATA_DEMISSAO = SYSDATE WHERE CODIGO_FUNCIONARIO = 201"));
    db::Query pesquisa;
    pesquisa.setSqlText(InclusaoCondutorMDFe::sqlPesquisaCondutorMDFe());
    pesquisa.open();
    EXPECT_FALSE(pesquisa.locate(QStringLiteral("Código"), 201));
    incluir(201, {kManifestoDemo});
    EXPECT_EQ(m_log.linhas.last().texto, QStringLiteral("Condutor 201não localizado..."));
    EXPECT_TRUE(m_servidor.http().requisicoes().isEmpty());
}

// Only the authority's registration adds the driver; its refusal is logged with the manifest, the
// code and the reason.
TEST_F(CondutorMDFeTest, ARefusalOfTheAuthorityAddsNoDriverAndSaysWhy)
{
    autorizar(kManifestoDemo);
    const int antes = motoristas(kManifestoDemo);
    roteirizar(QStringLiteral("IncluirCondutorMDFe"), resultado(Resultado::Rejeitar, "609", "Rejeicao: MDF-e encerrado"));
    m_dialogs.answer(ui::Button::Ok);
    EXPECT_THROW(incluir(201, {kManifestoDemo}), platform::Error);
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("erro: Ocorreu um erro durante a Inserção do Condutor da MDFe.\r"
                                                      "Verifique a mensagem destacada em vermelho no campo "
                                                      "\"Progresso\" !")});
    EXPECT_EQ(m_log.linhas.last().cor, kVermelho);
    EXPECT_EQ(m_log.linhas.last().texto, QStringLiteral("MDFe: 000000107 : Resultado: 609  Rejeicao: MDF-e encerrado"));
    EXPECT_EQ(motoristas(kManifestoDemo), antes);
    EXPECT_EQ(situacao(kManifestoDemo), QStringLiteral("A"));
    EXPECT_FALSE(m_banco.database().inTransaction());
}

// Every document of the manifests' lives, read back from where the module keeps it, against the
// schemas the kit carries (read by xmllint, the road modal on its own as the authority reads it)
// and with its signature checked by xmlsec1: manifests using every group (CIOT, toll voucher,
// insurance, payments, contracting parties, route states, three drivers, two trailers), one issued
// in contingency, and the three events.
TEST_F(CondutorMDFeTest, EveryStoredDocumentIsValidByTheOfficialSchemasAndItsSignatureHolds)
{
    // Manifest 108: without toll voucher its contracting parties go out, a person as the second;
    // three drivers.
    exec(QStringLiteral("DELETE FROM MERVA_FIS.MDFE_VALE_PEDAGIO WHERE ID_MDFE = 8"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE_CONTRATANTE (ID_MDFE_CONTRATANTE, ID_MDFE, CPF_CONTRATANTE, "
                        "NOME_CONTRATANTE) VALUES (90, 8, '60241873517', 'Maria Aparecida Souza')"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF) "
                        "SELECT 90 + ID_ENTIDADE, 8, ID_ENTIDADE, NOME, CPF_CNPJ FROM MERVA_VEN.ENTIDADE "
                        "WHERE ID_ENTIDADE IN (21, 22)"));
    autorizar(kManifestoDemo);
    autorizar(8);
    ASSERT_EQ(situacao(8), QStringLiteral("A")) << m_log.textos().join(QLatin1Char('\n')).toStdString();
    incluir(201, {kManifestoDemo});
    EncerramentoMDFe(*m_mdfe, m_banco.database(), m_log).encerrarMDFeSelecionados(pagina({kManifestoDemo}));
    TDadosCancelamento dados;
    dados.cancelar = true;
    dados.justificativa = QStringLiteral("Troca do veículo da viagem");
    CancelamentoMDFe(*m_mdfe, m_banco.database(), m_log).cancelarMDFeSelecionados(pagina({8}), dados);
    // Manifest 110 in contingency: the kit keeps its signed file until the authority hears of it.
    liberar(10);
    m_mdfe->setModoOperacao(kit::ModoMDFe::moContingencia);
    OpcoesEnvioMDFe contingencia = opcoes();
    contingencia.formaEmissao = {2, QStringLiteral("CONTINGENCIA")};
    contingencia.motivoContingencia = QStringLiteral("Falha de comunicação com a SEFAZ");
    enviar({10}, contingencia);
    const QString chave10 = coluna("CHAVE_ACESSO", 10).toString();
    const QString emContingencia = lerArquivo(m_mdfe->DiretorioXmlDestinatario() + chave10 + QStringLiteral("-mdfe.xml"));
    EXPECT_TRUE(emContingencia.contains(QStringLiteral("&amp;sign=")));

    const QString mdfe7 = coluna("ARQUIVO_MDFE", kManifestoDemo).toString();
    const QString mdfe8 = coluna("ARQUIVO_MDFE", 8).toString();
    EXPECT_EQ(mdfe7.count(QStringLiteral("<veicReboque>")), 2);
    EXPECT_EQ(mdfe8.count(QStringLiteral("<condutor>")), 3);
    EXPECT_EQ(mdfe8.count(QStringLiteral("<infContratante>")), 2);
    for (const char* grupo : {"<infCIOT>", "<valePed>", "<seg>", "<infPag>", "<infPrazo>", "<lacres>", "<infNFe>"})
        EXPECT_TRUE(mdfe7.contains(QLatin1String(grupo))) << grupo;
    EXPECT_TRUE(mdfe8.contains(QStringLiteral("<infPercurso>")));

    const struct
    {
        const char* nome;
        QString xml;
        const char* esquema;
        const char* assinado; // the element the signature covers
    } documentos[] = {
        {"107 autorizado", mdfe7, "procMDFe_v3.00.xsd", "infMDFe"},
        {"108 autorizado", mdfe8, "procMDFe_v3.00.xsd", "infMDFe"},
        {"110 em contingência", emContingencia, "mdfe_v3.00.xsd", "infMDFe"},
        {"inclusão de condutor", valor(QStringLiteral("SELECT XML_INCLUSAO FROM MERVA_FIS.MDFE_MOTORISTA "
                                                      "WHERE ID_MDFE = 7 AND XML_INCLUSAO IS NOT NULL")).toString(),
         "procEventoMDFe_v3.00.xsd", "infEvento"},
        {"encerramento", coluna("XML_ENCERRAMENTO", kManifestoDemo).toString(), "procEventoMDFe_v3.00.xsd", "infEvento"},
        {"cancelamento", coluna("XML_CANCELAMENTO", 8).toString(), "procEventoMDFe_v3.00.xsd", "infEvento"},
    };
    const QString pasta = esquemasDoKit();
    for (const auto& d : documentos) {
        SCOPED_TRACE(d.nome);
        ASSERT_FALSE(d.xml.isEmpty());
        const QString arquivo = caminho(QString::fromUtf8(d.nome) + QStringLiteral(".xml"));
        gravar(arquivo, d.xml);
        QString saida;
        EXPECT_EQ(executar(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                                        pasta + QLatin1Char('/') + QLatin1String(d.esquema), arquivo},
                           &saida),
                  0)
            << saida.toStdString();
        EXPECT_EQ(executar(QStringLiteral("xmlsec1"),
                           {QStringLiteral("--verify"), QStringLiteral("--insecure"),
                            QStringLiteral("--id-attr:Id"),
                            QStringLiteral("http://www.portalfiscal.inf.br/mdfe:") + QLatin1String(d.assinado), arquivo},
                           &saida),
                  0)
            << saida.toStdString();
        // The modal part of a manifest, on its own, against its schema.
        const qsizetype inicio = d.xml.indexOf(QStringLiteral("<rodo"));
        if (inicio < 0)
            continue;
        const qsizetype fim = d.xml.indexOf(QStringLiteral("</rodo>"), inicio) + 7;
        QString rodo = d.xml.mid(inicio, fim - inicio);
        if (!rodo.startsWith(QStringLiteral("<rodo xmlns")))
            rodo.insert(5, QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/mdfe\""));
        gravar(arquivo, rodo);
        EXPECT_EQ(executar(QStringLiteral("xmllint"),
                           {QStringLiteral("--noout"), QStringLiteral("--schema"),
                            pasta + QStringLiteral("/mdfeModalRodoviario_v3.00.xsd"), arquivo},
                           &saida),
                  0)
            << saida.toStdString();
    }
}

} // namespace
