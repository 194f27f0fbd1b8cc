// The NF-e cycle through the fiscal-document server: the send of the note pages, the resolve, the
// discard and the cancellation, over the server's stand-in.
#include "edoc_companions/U_eDocCancelamento.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/nfe/boletos_notas_servidor.h"
#include "edoc_core/nfe/ciclo_nfe_servidor.h"
#include "edoc_frame/grupo_cancelamento.h"
#include "edoc_frame/painel_impressao.h"
#include "edoc_server/U_eDocContingenciaEPEC.h"
#include "edoc_server/edoc_servidor_pagina_notas.h"
#include "edoc_server/edoc_servidor_registro.h"
#include "forms/U_Preview.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/document.h"
#include "platform/report/preview.h"
#include "servidor_fixture.h"
#include "support/controles_janela.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// Company 2's note, in typing.
constexpr int kNota = 3508;
const QString kChave = QStringLiteral("35261247382915000253550010000035081100035082");

bool contem(const QStringList& linhas, const QString& parte)
{
    return std::any_of(linhas.cbegin(), linhas.cend(), [&](const QString& l) { return l.contains(parte); });
}

} // namespace

class ServidorNFeTest : public ServidorTest
{
protected:
    QString situacao(int id = kNota)
    {
        return valor(QStringLiteral("SELECT SITUACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), {{"ID", id}})
            .toString();
    }
    // The NF-e page on note `id`; `passo` runs while it is on screen.
    void abreNFe(int id, const std::function<void()>& passo)
    {
        modals.answer([passo](QDialog&) {
            passo();
            return int(QDialog::Accepted);
        });
        gerenciador().gerenciarNFe(id);
    }
    // The cycle with its own client logged in as company 2.
    CicloNFeServidor ciclo(const OpcoesCicloNFeServidor& opcoes = {})
    {
        QString erro;
        EXPECT_TRUE(cliente.configurarConexaoManager(2, QVariant(), &erro)) << erro.toStdString();
        OpcoesCicloNFeServidor o = opcoes;
        o.avisar = [this](const QString& t) { avisos << t; };
        o.mostrarErro = [this](const QString& t) { caixasErro << t; };
        return CicloNFeServidor(cliente, static_cast<edoc::IMolduraManager&>(gerenciador()), o);
    }
    // Note 3508 in process; the server's consult says it was received, its resolve that it does
    // not know the note.
    void emProcessoDesconhecidaNoServidor()
    {
        exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET EDOC_DELIMITADOR = ';' WHERE CODIGO_EMPRESA = 2"));
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 3508"));
        standin::Roteiro consulta;
        consulta.caminho = QStringLiteral("/ManagerAPIWeb/nfe/consulta");
        consulta.resposta =
            standin::RespostaHttp::texto(QStringLiteral(";%1;103;Lote recebido;RECEBIDA;N;;;;3508;1;").arg(kChave));
        servidor().http().roteirizar(consulta);
        standin::Roteiro resolve;
        resolve.caminho = QStringLiteral("/ManagerAPIWeb/nfe/resolve");
        resolve.resposta = standin::RespostaHttp::texto(
            QStringLiteral("exception;EspdManNFeHandleNotFoundException;Documento nao encontrado"));
        servidor().http().roteirizar(resolve);
    }
    void autorizadaNoServidor()
    {
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = '135260000000001' "
                            "WHERE ID_NOTA_FISCAL = :ID"),
             {{"ID", kNota}});
        standin::DocumentoManager d;
        d.tipo = QStringLiteral("nfe");
        d.chave = kChave;
        d.handle = QStringLiteral("77");
        d.cnpj = kCnpj;
        d.situacao = QStringLiteral("AUTORIZADA");
        d.cstat = QStringLiteral("100");
        d.protocolo = QStringLiteral("135260000000001");
        d.numero = QStringLiteral("3508");
        d.serie = QStringLiteral("1");
        servidor().adicionarDocumento(d);
    }

    ClienteManagerEdoc cliente;
    QStringList avisos;
    QStringList caixasErro;
};

TEST_F(ServidorNFeTest, ASelecaoDoEnvioERecusadaAntesDeQualquerMudanca)
{
    for (int i = 0; i < 51; ++i)
        exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, TIPO_DOCUMENTO, SITUACAO, SERIE, "
                            "NUMERO_DOCUMENTO, CODIGO_EMPRESA, FORMA_EMISSAO) VALUES (:ID, 1, 'D', 1, :ID, 2, 1)"),
             {{"ID", 70000 + i}});
    db::Query selecao;
    selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, SITUACAO, NUMERO_DOCUMENTO, FORMA_EMISSAO FROM "
                                      "MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL BETWEEN :DE AND :ATE "
                                      "ORDER BY ID_NOTA_FISCAL"));
    struct Caso
    {
        int ate;
        const char* situacaoUltima;
        short modo;
        QString aviso;
    };
    const Caso casos[] = {
        {70050, "D", 1, QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 NFe´s")},
        {70001, "P", 1,
         QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão resolver caso tenha NFe "
                        "em Processamento.")},
        {70001, "D", 4, QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! ")},
    };
    for (const Caso& caso : casos) {
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = :S WHERE ID_NOTA_FISCAL = :ID"),
             {{"S", QString::fromLatin1(caso.situacaoUltima)}, {"ID", caso.ate}});
        selecao.close();
        selecao.paramByName(QStringLiteral("DE")).setAsInteger(70000);
        selecao.paramByName(QStringLiteral("ATE")).setAsInteger(caso.ate);
        selecao.open();
        avisos.clear();
        OpcoesCicloNFeServidor opcoes;
        opcoes.forma = {caso.modo, caso.modo == 1 ? QStringLiteral("Normal") : QStringLiteral("EPEC")};
        ciclo(opcoes).enviarNFe(selecao, {});
        EXPECT_EQ(avisos, QStringList{caso.aviso});
        exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = :ID"), {{"ID", caso.ate}});
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL >= 70000 AND "
                                   "SITUACAO <> 'D'"))
                  .toInt(),
              0);
    EXPECT_TRUE(pedidos(QStringLiteral("nfe/envia")).isEmpty());
}

TEST_F(ServidorNFeTest, ANotaEnviadaPelaPaginaFicaAutorizadaComProtocoloEXml)
{
    abreNFe(kNota, [&] { clica(gerenciador(), "btnEnvia"); });
    EXPECT_EQ(situacao(), QStringLiteral("A"));
    EXPECT_FALSE(valor(QStringLiteral("SELECT NUMERO_PROTOCOLO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3508"))
                     .toString()
                     .isEmpty());
    EXPECT_TRUE(valor(QStringLiteral("SELECT ARQUIVO_NFE FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3508"))
                    .toString()
                    .contains(QLatin1String("nfeProc")));
    // On the clock of the emitter's state, as the kit keeps it.
    EXPECT_EQ(valor(QStringLiteral("SELECT DATA_AUTORIZACAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3508"))
                  .toDateTime()
                  .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
              autorizacaoNoEstado(
                  valor(QStringLiteral("SELECT ARQUIVO_NFE FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3508")).toString(),
                  valor(QStringLiteral("SELECT CHAVE_ACESSO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3508")).toString()));
    const auto envios = pedidos(QStringLiteral("nfe/envia"));
    ASSERT_EQ(envios.size(), 1);
    const QStringList tx2 = envios.first().valorCorpo(QStringLiteral("arquivo")).split(QStringLiteral("\r\n"));
    ASSERT_GE(tx2.size(), 4);
    EXPECT_TRUE(tx2.at(0).startsWith(QLatin1String("NumLote=")));
    EXPECT_EQ(tx2.at(1), QStringLiteral("Formato=tx2"));
    EXPECT_EQ(tx2.at(2), QStringLiteral("INCLUIR"));
    EXPECT_EQ(tx2.last(), QStringLiteral("SALVAR"));
    // The note's own text is the one both managers build and store.
    EXPECT_EQ(tx2.mid(2).join(QStringLiteral("\r\n")),
              valor(QStringLiteral("SELECT ARQUIVO_TX2 FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3508")).toString());
    EXPECT_TRUE(contem(linhasLog(), QStringLiteral("NFe 3508 adicionado ao lote.")));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorNFeTest, ComNumeracaoAutomaticaNoServidorNenhumaNotaSaiDeDigitacao)
{
    standin::ConfigManager config = servidor().config(QStringLiteral("nfe"));
    config.numeroAutomatico = QStringLiteral("1");
    servidor().setConfig(QStringLiteral("nfe"), config);
    abreNFe(kNota, [&] { clica(gerenciador(), "btnEnvia"); });
    EXPECT_EQ(situacao(), QStringLiteral("D"));
    EXPECT_TRUE(pedidos(QStringLiteral("nfe/envia")).isEmpty());
    EXPECT_TRUE(linhasLog().contains(QStringLiteral("#ff0000|Atenção! Operação não permitida!\n    O ducumento NF-e está "
                                                    "com numeração\n      automática ativa no ManagerEdoc.")) ||
                contem(linhasLog(), QStringLiteral("automática ativa no ManagerEdoc.")))
        << linhasLog().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorNFeTest, UmaNotaQueOServidorNaoConheceVoltaParaDigitacaoSemDescarte)
{
    emProcessoDesconhecidaNoServidor();

    db::Query notas;
    notas.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, CHAVE_ACESSO, SITUACAO FROM MERVA_NFE.NOTA_FISCAL "
                                    "WHERE ID_NOTA_FISCAL = 3508"));
    notas.open();
    ciclo().resolverNFeFacade(notas);
    EXPECT_EQ(situacao(), QStringLiteral("D"));
    EXPECT_TRUE(pedidos(QStringLiteral("nfe/descarta")).isEmpty());
    EXPECT_TRUE(contem(linhasLog(), QStringLiteral("EspdManNFeHandleNotFoundException Documento nao encontrado")))
        << linhasLog().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorNFeTest, OCancelamentoSoEGravadoQuandoOServidorMostraANotaCancelada)
{
    autorizadaNoServidor();
    TDadosCancelamento dados;
    dados.cancelar = true;
    dados.justificativa = QStringLiteral("Pedido desfeito & refaturado pelo cliente");
    dados.motivo = QStringLiteral("D");
    EXPECT_TRUE(ciclo().cancelarNFe(kNota, dados, database.database()));
    EXPECT_EQ(situacao(), QStringLiteral("C"));
    EXPECT_EQ(valor(QStringLiteral("SELECT CANCELAMENTOS_ERP FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3508")).toInt(),
              1);
    EXPECT_TRUE(valor(QStringLiteral("SELECT XML_CANCELAMENTO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3508"))
                    .toString()
                    .contains(QLatin1String("</procCancNFe>")));
    const auto cancela = pedidos(QStringLiteral("nfe/cancela"));
    ASSERT_EQ(cancela.size(), 1);
    // The "&" stays inside the justification.
    EXPECT_EQ(cancela.first().valorCorpo(QStringLiteral("Justificativa")), dados.justificativa);
    EXPECT_EQ(cancela.first().valorCorpo(QStringLiteral("ChaveNota")), kChave);
}

TEST_F(ServidorNFeTest, UmCancelamentoQueOServidorNaoConfirmaEDesfeito)
{
    autorizadaNoServidor();
    standin::Roteiro cancela;
    cancela.caminho = QStringLiteral("/ManagerAPIWeb/nfe/cancela");
    cancela.resposta = standin::RespostaHttp::texto(QStringLiteral("0|573|Rejeicao: Duplicidade de Evento"));
    servidor().http().roteirizar(cancela);
    TDadosCancelamento dados;
    dados.cancelar = true;
    dados.justificativa = QStringLiteral("Pedido desfeito pelo cliente");
    EXPECT_FALSE(ciclo().cancelarNFe(kNota, dados, database.database()));
    // In process for a resolve; the ERP's cancellation rolled back.
    EXPECT_EQ(situacao(), QStringLiteral("P"));
    EXPECT_EQ(valor(QStringLiteral("SELECT NVL(CANCELAMENTOS_ERP, 0) FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = "
                                   "3508"))
                  .toInt(),
              0);
    EXPECT_TRUE(contem(linhasLog(), QStringLiteral("Rejeicao: Duplicidade de Evento")));
}

TEST_F(ServidorNFeTest, UmaNotaDeManifestoAutorizadoNaoECancelada)
{
    autorizadaNoServidor();
    exec(QStringLiteral("UPDATE MERVA_FIS.MDFE SET SITUACAO_MDFE = 'A' WHERE ID_MDFE = 12"));
    exec(QStringLiteral("INSERT INTO MERVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, ID_NOTA_FISCAL) "
                        "VALUES (99001, 12, 3, 3508)"));
    OpcoesCicloNFeServidor opcoes;
    opcoes.manifestoAtivo = [this](double id) {
        return valor(QStringLiteral("SELECT SUBSTR(MERVA_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100) "
                                    "FROM MERVA_FIS.MDFE_DOCUMENTO D JOIN MERVA_FIS.MDFE M ON M.ID_MDFE = D.ID_MDFE "
                                    "WHERE D.ID_NOTA_FISCAL = :ID AND M.SITUACAO_MDFE NOT IN ('D', 'C')"),
                     {{"ID", id}})
            .toString();
    };
    TDadosCancelamento dados;
    dados.cancelar = true;
    EXPECT_FALSE(ciclo(opcoes).cancelarNFe(kNota, dados, database.database()));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos.first().startsWith(
        QStringLiteral("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com a "
                       "situação \"")));
    EXPECT_EQ(situacao(), QStringLiteral("A"));
    EXPECT_TRUE(pedidos(QStringLiteral("nfe/cancela")).isEmpty());
}

TEST_F(ServidorNFeTest, UmaNotaEpecRegistradaEDescartadaEEnviadaSozinhaIgnorandoOModo)
{
    standin::ConfigManager config = servidor().config(QStringLiteral("nfe"));
    config.modo = QStringLiteral("EPEC");
    servidor().setConfig(QStringLiteral("nfe"), config);
    // The key of a note issued in EPEC carries issue mode 4.
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = '35261247382915000253550010000035084100035087' "
                        "WHERE ID_NOTA_FISCAL = 3508"));
    db::Query selecao;
    selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, SITUACAO, NUMERO_DOCUMENTO, FORMA_EMISSAO, TIPO_DOCUMENTO "
                                      "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3508"));
    selecao.open();
    OpcoesCicloNFeServidor opcoes;
    opcoes.forma = {4, QStringLiteral("EPEC")};
    opcoes.motivoContingencia = QStringLiteral("Falha de comunicação com a SEFAZ autorizadora");
    ciclo(opcoes).enviarNFe(selecao, {});

    const auto envios = pedidos(QStringLiteral("nfe/envia"));
    ASSERT_EQ(envios.size(), 2) << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(envios.at(0).valorCorpo(QStringLiteral("arquivo")).contains(QLatin1String("ignorarmodo")));
    EXPECT_TRUE(envios.at(1).valorCorpo(QStringLiteral("arquivo")).endsWith(QLatin1String("SALVAR\r\nignorarmodo=true")));
    EXPECT_EQ(pedidos(QStringLiteral("nfe/descarta")).size(), 1);
    EXPECT_EQ(situacao(), QStringLiteral("A"));
    EXPECT_EQ(valor(QStringLiteral("SELECT FORMA_EMISSAO FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 3508")).toInt(), 4);
}

TEST_F(ServidorNFeTest, ABandeiraDoCartaoDaTransacaoDoPedidoVaiComoSeuCodigo)
{
    exec(QStringLiteral("INSERT INTO MERVA_NFE.PAGAMENTO_NOTA (ID_PAGAMENTO, ID_NOTA_FISCAL, CARTAO, TIPO_PAGAMENTO, VALOR) "
                        "VALUES (93508, 3508, 1, '03', 1000.00)"));
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) "
                        "VALUES (93508, 3508, 93508)"));
    exec(QStringLiteral("INSERT INTO MERVA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, "
                        "SEQUENCIAL_PEDIDO, OPERACAO, STATUS, BANDEIRA, CODIGO_AUTORIZACAO) "
                        "VALUES (93508, 93508, 'F', 2, 'x', 'AUT123')"));
    const std::pair<const char*, const char*> casos[] = {
        {"ELO", "06"}, {"MasterCard", "02"}, {"AMERICAN EXPRESS", "03"}, {"AMEREICAN EXPRESS", "03"}, {"PIX", "99"},
    };
    for (const auto& [bandeira, codigo] : casos) {
        exec(QStringLiteral("UPDATE MERVA_VEN.HISTORICO_TRANSACAO_CARTAO SET BANDEIRA = :B "
                            "WHERE ID_HISTORICO_TRANSACAO_CARTAO = 93508"),
             {{"B", QString::fromLatin1(bandeira)}});
        TNFe nota;
        nota.id_nota = kNota;
        gerarTX2NFe(nota, {});
        EXPECT_TRUE(nota.NFe.contains(QStringLiteral("TBAND_YA06=") + QLatin1String(codigo)))
            << bandeira << "\n" << nota.NFe.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(nota.NFe.contains(QStringLiteral("CAUT_YA07=AUT123")));
    }
}

TEST_F(ServidorNFeTest, ONotasEmDigitacaoDoRomaneioSaoEnviadasEAutorizadas)
{
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 821);
    modals.answer([&](QDialog&) {
        clica(gerenciador(), "btnEnvia");
        return int(QDialog::Accepted);
    });
    gerenciador().gerenciarRomaneio();
    EXPECT_EQ(situacao(822), QStringLiteral("A"));
    EXPECT_EQ(situacao(823), QStringLiteral("A"));
    EXPECT_EQ(situacao(821), QStringLiteral("A"));
    EXPECT_EQ(pedidos(QStringLiteral("nfe/envia")).size(), 1);
    // The shipping-data files after the send are another page's work.
    for (const QString& erro : erros)
        EXPECT_TRUE(erro.contains(QStringLiteral("Arquivos de expedição"))) << erro.toStdString();
    EXPECT_TRUE(contem(linhasLog(), QStringLiteral("NFe: 2103 : "))) << linhasLog().join(QLatin1Char('\n')).toStdString();
}

namespace {

// The slip form as the billing subsystem registers it, recording what the manager asks of it.
struct BoletosGravados
{
    QList<int> operacoes;
    QList<double> notasSaida; // key list 9 when the slips were asked for
    double empresa = 0;
    int apenasSeNaoExistir = -1;
};

class ImpressaoBoletoGravada : public IImpressaoBoleto
{
public:
    explicit ImpressaoBoletoGravada(BoletosGravados& g) : m_g(g) {}
    void setEmpresa(double empresa) override { m_g.empresa = empresa; }
    void SetEnviaBoletoApenasSeNaoExistir(int valor) override { m_g.apenasSeNaoExistir = valor; }
    bool GerenciarGeracaoBoleto(TOperacaoBoleto operacao, bool, bool) override
    {
        m_g.operacoes << int(operacao);
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT NUMERO FROM MERVA.CLAUSULA_IN WHERE CHAVE = 9 ORDER BY NUMERO"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            m_g.notasSaida << q.fields(0).asFloat();
        return true;
    }
    bool ImprimeBoletoGerado(double, bool) override { return false; }
    bool abrirDuplicatas() override { return false; }
    void setConsultaDuplicata(ConsultaDuplicata) override {}
    report::Report& ppRpDuplicata() override { throw platform::Error(QStringLiteral("sem relatório")); }
    void fecharConsultas() override {}

private:
    BoletosGravados& m_g;
};

} // namespace

TEST_F(ServidorNFeTest, OsBoletosDasNotasSeguemOTipoDeRemessaDaConta)
{
    BoletosGravados gravados;
    registrarImpressaoBoleto([&gravados] { return std::make_unique<ImpressaoBoletoGravada>(gravados); });
    const auto retira = qScopeGuard([] { registrarImpressaoBoleto({}); });
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN (822, 823)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, NUMERO_CONTA, "
                        "DIGITO_CONTA) VALUES (98201, 2, '4455', '1')"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR, ID_ESPECIE_COBRANCA, "
                        "SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA) VALUES (98201, 8300, 98201, 98201, 2)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                        "SEQUENCIAL_NOTA_SAIDA) VALUES (98201, 9822)"));
    exec(QStringLiteral("INSERT INTO MERVA_FIN.HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA) "
                        "VALUES (98201, 98201)"));
    db::Query notas;
    notas.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, SITUACAO FROM MERVA_NFE.NOTA_FISCAL "
                                    "WHERE ID_NOTA_FISCAL IN (822, 823) ORDER BY ID_NOTA_FISCAL"));
    notas.open();
    struct Caso
    {
        const char* tipo; // the account's remittance kind (null: none)
        int operacoes;
        int registros;
    };
    const Caso casos[] = {{nullptr, 1, 0}, {"SM", 1, 0}, {"PG", 0, 1}, {"CB", 0, 0}};
    for (const Caso& caso : casos) {
        exec(QStringLiteral("UPDATE MERVA_FIN.CONTA_CORRENTE SET TIPO_REMESSA = :T WHERE SEQUENCIAL_CONTA_CORRENTE = 98201"),
             {{"T", caso.tipo ? QVariant(QString::fromLatin1(caso.tipo)) : QVariant()}});
        gravados = {};
        int registros = 0;
        gerarBoletosNotas(notas, static_cast<edoc::IMolduraManager&>(gerenciador()),
                          [&registros](db::DataSet&) { ++registros; });
        EXPECT_EQ(gravados.operacoes.size(), caso.operacoes) << (caso.tipo ? caso.tipo : "null");
        EXPECT_EQ(registros, caso.registros) << (caso.tipo ? caso.tipo : "null");
        if (caso.operacoes == 1) {
            EXPECT_EQ(gravados.operacoes.first(), int(TOperacaoBoleto::opEnviar));
            // Every authorised outbound note without a card receivable, once.
            EXPECT_EQ(gravados.notasSaida, (QList<double>{9822, 9823}));
            EXPECT_EQ(gravados.empresa, 2);
            EXPECT_EQ(gravados.apenasSeNaoExistir, 1);
        }
    }
    // A note whose slip already has its digitable line gets its slips sent again.
    exec(QStringLiteral(
        "UPDATE MERVA_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'SM' WHERE SEQUENCIAL_CONTA_CORRENTE = 98201"));
    exec(QStringLiteral(
        "UPDATE MERVA_FIN.TITULO_RECEBER SET LINHA_DIGITAVEL_BOLETO = '00190.00009 01234.567004 "
        "00000.123174 5 10160000123456' WHERE SEQUENCIAL_TITULO_RECEBER = 98201"));
    gravados = {};
    gerarBoletosNotas(notas, static_cast<edoc::IMolduraManager&>(gerenciador()), {});
    ASSERT_EQ(gravados.operacoes.size(), 1);
    EXPECT_EQ(gravados.operacoes.first(), int(TOperacaoBoleto::opReenviar));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM MERVA.CLAUSULA_IN WHERE CHAVE IN (7, 9)")).toInt(), 0);
}

TEST_F(ServidorNFeTest, NaOrdemDeCompraNotasDeEntradaEDevolucaoNaoVaoNoMesmoLote)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET CODIGO_EMPRESA = 2 WHERE ID_NOTA_FISCAL = 3504"));
    db::Query selecao;
    selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, SITUACAO, NUMERO_DOCUMENTO, FORMA_EMISSAO, TIPO_DOCUMENTO "
                                      "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (3504, 3508)"));
    selecao.open();
    OpcoesCicloNFeServidor opcoes;
    opcoes.pagina = edoc::TipoPagina::OrdemCompra;
    ciclo(opcoes).enviarNFe(selecao, {});
    EXPECT_EQ(caixasErro, QStringList{QStringLiteral("Por favor, selecione e envie primeiro a Nota de Entrada e depois "
                                                     "a Nota de Devolução!")});
    EXPECT_TRUE(pedidos(QStringLiteral("nfe/envia")).isEmpty());
    EXPECT_EQ(situacao(3504), QStringLiteral("D"));
    EXPECT_EQ(situacao(3508), QStringLiteral("D"));
}

TEST_F(ServidorNFeTest, ANFSeCanceladaNoServidorFicaCanceladaComADataDoBanco)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 3508"));
    standin::DocumentoManager d;
    d.tipo = QStringLiteral("nfse");
    d.handle = QStringLiteral("91");
    d.idIntegracao = QStringLiteral("3508");
    d.cnpj = kCnpj;
    d.situacao = QStringLiteral("AUTORIZADA");
    d.numero = QStringLiteral("3508");
    d.serie = QStringLiteral("1");
    servidor().adicionarDocumento(d);
    OpcoesCicloNFeServidor opcoes;
    opcoes.pagina = edoc::TipoPagina::NFSe;
    TDadosCancelamento dados;
    dados.cancelar = true;
    dados.justificativa = QStringLiteral("Serviço não prestado");
    EXPECT_TRUE(ciclo(opcoes).cancelarNFe(kNota, dados, database.database()));
    EXPECT_EQ(situacao(), QStringLiteral("C"));
    const auto cancela = pedidos(QStringLiteral("nfse/cancela"));
    ASSERT_EQ(cancela.size(), 1);
    EXPECT_EQ(cancela.first().valorCorpo(QStringLiteral("IDIntegracao")), QStringLiteral("3508"));
    EXPECT_EQ(cancela.first().valorCorpo(QStringLiteral("NumRPS")), QStringLiteral("3508"));
    EXPECT_EQ(cancela.first().valorCorpo(QStringLiteral("NomeCidade")),
              valor(QStringLiteral("SELECT CIDADE FROM MERVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2")).toString());
    EXPECT_TRUE(contem(linhasLog(), QStringLiteral("Cancelamento de NFSe feito com sucesso!")));
}

TEST_F(ServidorNFeTest, OXmlDaNotaAutorizadaEExportadoDoServidorParaAPasta)
{
    QString pasta;
    // In typing: refused, nothing asked of the server.
    abreNFe(kNota, [&] { pasta = exportaAntesEDepoisDoEnvio(QStringLiteral("xml_nfe")); });
    EXPECT_TRUE(mensagens().first().startsWith(QStringLiteral("aviso: A(s) nota(s) 3508 selecionada(s) não podem ser "
                                                              "exportadas!")))
        << mensagens().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(pedidos(QStringLiteral("nfe/xml")).size(), 1);
    QFile arquivo(QDir(pasta).filePath(kChave + QStringLiteral(".xml")));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(arquivo.readAll().contains("<nfeProc"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorNFeTest, OResolveDaListaEpecPassaPelaPaginaDeNFeDoGerenciador)
{
    // The EPEC list hands its ticked notes to the manager, whose NF-e page resolves them.
    emProcessoDesconhecidaNoServidor();

    QString log;
    abreNFe(kNota, [&] {
        IGerenciadorEPEC& epec = gerenciador();
        db::Query notas;
        notas.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, CHAVE_ACESSO, SITUACAO FROM MERVA_NFE.NOTA_FISCAL "
                                        "WHERE ID_NOTA_FISCAL = 3508"));
        notas.open();
        epec.resolverNFeFacade(notas);
        log = epec.textoLogGerenciador();
    });
    EXPECT_EQ(situacao(), QStringLiteral("D"));
    EXPECT_TRUE(log.contains(QStringLiteral("EspdManNFeHandleNotFoundException"))) << log.toStdString();
}

TEST_F(ServidorNFeTest, AposOEnvioOValePalletDaNotaEMostradoQuandoOPedidoDeixouPallets)
{
    exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL, "
                        "SEQUENCIAL_PEDIDO) VALUES (98008, NULL, :ID, 98008)"),
         {{"ID", kNota}});
    exec(QStringLiteral("INSERT INTO MERVA_VEN.CONTROLE_PALLET (SEQUENCIAL_CONTROLE_PALLET, SEQUENCIAL_PEDIDO, "
                        "QUANTIDADE_PALLET, TIPO_PALLET) VALUES (8, 98008, 12, 'PBR')"));
    QStringList textos;
    abreNFe(kNota, [&] {
        modals.answer([&](QDialog& janela) {
            const report::Document d = dynamic_cast<TF_Preview&>(janela).ppViewer1->document();
            for (int i = 0; i < d.pageCount(); ++i)
                textos += d.page(i).texts();
            return int(QDialog::Accepted);
        });
        clica(gerenciador(), "btnEnvia");
    });
    EXPECT_EQ(situacao(), QStringLiteral("A")) << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(textos.count(QStringLiteral("VALE PALLET")), 4);
    EXPECT_TRUE(textos.contains(QStringLiteral("12 pallet(s) PBR")));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// A cancelled note opens with the cancellation group and the authority's protocol.
TEST_F(ServidorNFeTest, NotaCanceladaAbreComOGrupoDeCancelamentoEOProtocolo)
{
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = :ID"), {{"ID", kNota}});
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL_NFE SET PROTOCOLO_CANCELAMENTO = '135260000054321', "
                        "DATA_CANCELAMENTO = TO_DATE('08/12/2026 09:10:11', 'DD/MM/YYYY HH24:MI:SS') "
                        "WHERE ID_NOTA_FISCAL = :ID"),
         {{"ID", kNota}});
    bool visivel = false;
    QString protocolo;
    abreNFe(kNota, [&] {
        TF_eDoc& g = gerenciador();
        visivel = controle<edoc::GrupoCancelamento>(g, "GroupCancelamento")->isVisibleTo(&g) &&
                  controle<edoc::GrupoCancelamento>(g, "GroupCancelamento")->PnlProtocolo->isVisibleTo(&g);
        protocolo =
            controle<edoc::GrupoCancelamento>(g, "GroupCancelamento")->lblProtocoloCancelamento->text();
    });
    EXPECT_TRUE(visivel);
    EXPECT_EQ(protocolo, QStringLiteral("135260000054321 - 08/12/2026 09:10:11"));
}

TEST_F(ServidorNFeTest, EmpresaSemNFeCancelaANotaImpressaPeloPainelSemPassarPeloServidor)
{
    exec(QStringLiteral("UPDATE MERVA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 2"));
    exec(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :ID"), {{"ID", kNota}});
    bool painel = false;
    bool operacoes = true;
    abreNFe(kNota, [&] {
        TF_eDoc& g = gerenciador();
        painel = controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->isVisibleTo(&g);
        operacoes = controle<QGroupBox>(g, "GroupBoxOperacoes")->isVisibleTo(&g);
        dialogs.answer(ui::Button::Yes);
        modals.answer([](QDialog& d) {
            auto& dialogo = dynamic_cast<TF_eDocCancelamentoBase&>(d);
            EXPECT_EQ(dialogo.imprime, 0);
            dialogo.MemoJustificativaCancelamento->setPlainText(QStringLiteral("Formulário rasgado na impressora"));
            dialogo.B_Sair->click();
            return int(QDialog::Accepted);
        });
        EXPECT_FALSE(controle<edoc::GrupoCancelamento>(g, "GroupCancelamento")->isVisibleTo(&g));
        controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->BtnCancelaIntegral->click();
        EXPECT_TRUE(controle<edoc::PainelImpressao>(g, "Pnl_Impressao")->BtnCancelaIntegral->isEnabled());
        // The cancellation group shows, without the authority's protocol.
        EXPECT_TRUE(controle<edoc::GrupoCancelamento>(g, "GroupCancelamento")->isVisibleTo(&g));
        EXPECT_FALSE(
            controle<edoc::GrupoCancelamento>(g, "GroupCancelamento")->PnlProtocolo->isVisibleTo(&g));
        EXPECT_EQ(controle<edoc::GrupoCancelamento>(g, "GroupCancelamento")->maximumHeight(), 50);
    });
    EXPECT_TRUE(painel);
    EXPECT_FALSE(operacoes);
    EXPECT_EQ(situacao(), QStringLiteral("C")) << linhasLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pedidos(QStringLiteral("nfe/cancela")).isEmpty());
    EXPECT_TRUE(mensagens().contains(QStringLiteral("confirmação: Deseja realmente Cancelar esta(s) Nota(s)?")))
        << mensagens().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(contem(linhasLog(), QStringLiteral("Nota cancelada com sucesso.")));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServidorNFeTest, OModoEpecEscolhidoContinuaAoReabrirOGerenciador)
{
    // The EPEC watch off: the switch says nothing more than its own question and answer.
    exec(QStringLiteral("UPDATE MERVA_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 0 WHERE CODIGO_EMPRESA = 2"));
    const auto modo = [this] {
        return gerenciador().findChild<QComboBox*>(QStringLiteral("comboModo"));
    };
    dialogs.answer(ui::Button::Yes);
    dialogs.answer(ui::Button::Ok);
    abreNFe(kNota, [&] {
        QComboBox* combo = modo();
        ASSERT_NE(combo, nullptr);
        const int epec = combo->findText(QStringLiteral("EPEC"));
        ASSERT_GE(epec, 0);
        combo->setCurrentIndex(epec);
        Q_EMIT combo->activated(epec);
    });
    EXPECT_EQ(servidor().config(QStringLiteral("nfe")).modo, QStringLiteral("EPEC"));

    QString reaberto;
    bool motivoVisivel = false;
    abreNFe(kNota, [&] {
        reaberto = modo()->currentText();
        motivoVisivel = !gerenciador().findChild<QWidget*>(QStringLiteral("GroupBoxMotivoContingencia"))->isHidden();
    });
    EXPECT_EQ(reaberto, QStringLiteral("EPEC"));
    EXPECT_TRUE(motivoVisivel);
    EXPECT_EQ(mensagens(),
              (QStringList{QStringLiteral("confirmação: Deseja realmente mudar o Modo de Transmissão?"),
                           QStringLiteral("informação: Modo de Emissão alterado com sucesso para Contingência EPEC\r"
                                          "Informe o Motivo da Contingência.")}));
}

TEST_F(ServidorNFeTest, NaDemonstracaoOAlertaEpecDaEmpresa2AbreAListaDasNotasEmContingencia)
{
    // The manager as the module registers it, with its EPEC list.
    edoc::liberarGerenciadorServidorEdoc();
    edoc::ServicosVizinhos vizinhos;
    vizinhos.abrirContingenciaEPEC = [](QWidget& dono) { abrirContingenciaEPEC(dono); };
    edoc::registrarGerenciadorServidorEdoc(vizinhos);
    IImplementsEdoc* interface = nullptr;
    criarGerenciadorEdoc(2, interface, 2);
    ASSERT_EQ(dynamic_cast<TF_eDoc*>(interface), F_eDoc.data());

    QString alerta;
    bool visivel = false;
    QString lista;
    abreNFe(kNota, [&] {
        TF_eDoc& g = gerenciador();
        visivel = !g.findChild<QWidget*>(QStringLiteral("pnlAlerta"))->isHidden();
        alerta = g.findChild<QLabel*>(QStringLiteral("lblTextoDocumentosPendentes"))->text();
        modals.answer([&](QDialog& d) {
            lista = d.windowTitle();
            return int(QDialog::Rejected);
        });
        g.findChild<QAbstractButton*>(QStringLiteral("btnContingencia"))->click();
    });
    EXPECT_TRUE(visivel);
    EXPECT_EQ(alerta, QStringLiteral("Documentos em Contingência não Autorizados: 1 (Transmitir)"));
    EXPECT_EQ(lista, QStringLiteral("Documentos em Contingência EPEC não Autorizados"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}
