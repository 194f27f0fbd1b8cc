#include "edoc_companions/relatorio_certificado_sanitario.h"
#include "edoc_core/impressao_boleto.h"
#include "edoc_frame/avisos_janela.h"
#include "edoc_frame/documentos_notas.h"
#include "edoc_frame/edoc_servicos.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/report/document.h"
#include "platform/report/report.h"
#include "platform/ui/scripted_ui.h"
#include "support/test_database.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// What the documents button asked of the billing subsystem's slip form.
struct ChamadasBoleto
{
    QStringList chamadas;
    bool duplicatas = true;
    std::optional<ConsultaDuplicata> consulta;
};

class BoletoGravado final : public IImpressaoBoleto
{
public:
    explicit BoletoGravado(ChamadasBoleto& c) : m_c(c) {}
    void setEmpresa(double empresa) override { m_c.chamadas << QStringLiteral("empresa %1").arg(empresa); }
    void SetEnviaBoletoApenasSeNaoExistir(int valor) override { m_c.chamadas << QStringLiteral("apenas %1").arg(valor); }
    bool GerenciarGeracaoBoleto(TOperacaoBoleto operacao, bool enviar, bool linha) override
    {
        m_c.chamadas << QStringLiteral("boletos %1 %2 %3").arg(int(operacao)).arg(int(enviar)).arg(int(linha));
        return true;
    }
    bool ImprimeBoletoGerado(double, bool) override { return false; }
    bool abrirDuplicatas() override
    {
        m_c.chamadas << QStringLiteral("duplicatas");
        return m_c.duplicatas;
    }
    void setConsultaDuplicata(ConsultaDuplicata consulta) override { m_c.consulta = consulta; }
    report::Report& ppRpDuplicata() override { return m_relatorio; }
    void fecharConsultas() override { m_c.chamadas << QStringLiteral("fechar"); }

private:
    ChamadasBoleto& m_c;
    report::Report m_relatorio{[] {
        report::Document d(report::a4Layout(QPageLayout::Portrait));
        d.addPage();
        return d;
    }};
};

// Note 1 (number 501) is authorised and its order is paid by card ('CA': a duplicate); note 2
// (502) is authorised and paid by slip, with an open receivable; note 3 (503) is in typing, issued
// normally.
class DocumentosNotasTeste : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The routines without a window speak through the module's message boxes, as in the module.
        edoc::instalarAvisosJanela();
        registrarImpressaoBoleto([this] { return std::make_unique<BoletoGravado>(m_boleto); });
        m_banco.exec(QStringLiteral("INSERT INTO MERVA.CONFIG_MERVA (CODIGO_PAIS_EMPRESA, IMPRIME_DUPLICATA) VALUES (1058, "
                                    "'padrao')"));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, TIPO) VALUES (1, 'CA')"));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, TIPO) VALUES (2, 'CO')"));
        for (int n : {1, 2, 3}) {
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SITUACAO, "
                                        "FORMA_EMISSAO, CODIGO_EMPRESA) VALUES (%1, %2, '%3', 1, 1)")
                             .arg(n)
                             .arg(500 + n)
                             .arg(n == 3 ? QLatin1String("D") : QLatin1String("A")));
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, "
                                        "ID_ESPECIE_COBRANCA) VALUES (%1, 1, %2)")
                             .arg(n)
                             .arg(n == 1 ? 1 : 2));
            m_banco.exec(QStringLiteral("INSERT INTO MERVA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, ID_NOTA_FISCAL, "
                                        "SEQUENCIAL_PEDIDO) VALUES (%1, %2, %2)")
                             .arg(100 + n)
                             .arg(n));
        }
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR) VALUES (9, 10)"));
        m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                                    "SEQUENCIAL_NOTA_SAIDA) VALUES (9, 102)"));
    }
    void TearDown() override
    {
        registrarImpressaoBoleto({});
        edoc::retirarAvisosJanela();
    }

    void documentos(const QString& notas, const edoc::ServicosVizinhos& servicos = {})
    {
        db::Query selecao;
        selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA "
                                          "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (%1) ORDER BY 1")
                               .arg(notas));
        selecao.open();
        edoc::imprimirDocumentosNotas(selecao, servicos, nullptr);
    }
    QStringList avisos() const
    {
        QStringList textos;
        for (const auto& r : m_dialogos.records())
            textos << r.text;
        return textos;
    }
    int chavesRestantes()
    {
        db::Query q;
        q.setSqlText(QStringLiteral("SELECT COUNT(*) FROM MERVA.CLAUSULA_IN WHERE CHAVE IN (7, 8, 9)"));
        q.open();
        return int(q.fields(0).asInteger());
    }

    TestDatabase m_banco;
    ui::ScriptedDialogs m_dialogos;
    ui::ScriptedModals m_janelas;
    ChamadasBoleto m_boleto;
};

TEST_F(DocumentosNotasTeste, DuplicataPadraoEmMinusculasEBoletosDosDemais)
{
    m_janelas.answer(0); // the duplicates' preview
    documentos(QStringLiteral("1, 2"));
    EXPECT_EQ(m_boleto.chamadas, (QStringList{QStringLiteral("empresa 1"), QStringLiteral("apenas 0"),
                                              QStringLiteral("duplicatas"), QStringLiteral("boletos 2 1 0"),
                                              QStringLiteral("fechar")}));
    ASSERT_EQ(m_janelas.records().size(), 1u);
    EXPECT_EQ(m_janelas.records().front().className, QStringLiteral("TF_Preview"));
    EXPECT_TRUE(avisos().isEmpty());
    EXPECT_EQ(chavesRestantes(), 0);
}

// The duplicate query by the company's business branch, the load list's dealer and distribution
// kind, and whether the load list has notes of dealer customers.
TEST_F(DocumentosNotasTeste, ConsultaDeDuplicatasPeloRamoDeAtividade)
{
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Frigorífico')"));
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO) VALUES (70)"));
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE) VALUES (5, 5)"));
    m_banco.exec(QStringLiteral("UPDATE MERVA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 70, CODIGO_CLIENTE = 5"));
    // Customer 5 represents himself on an order of the load list: a dealer's load when the
    // commission's composition is 'R'.
    m_banco.exec(QStringLiteral("INSERT INTO MERVA_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, CODIGO_CLIENTE) VALUES (9, 5)"));
    m_banco.exec(QStringLiteral("UPDATE MERVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 70, CODIGO_CLIENTE = 5, "
                                "CODIGO_REPRESENTANTE = 9 WHERE SEQUENCIAL_PEDIDO = 1"));
    const struct
    {
        const char* ramo;
        bool cargaDoMarchante;
        const char* distribuir;
        int clienteMarchant;
        ConsultaDuplicata esperada;
    } casos[] = {
        {"TRAN", true, "C", 1, ConsultaDuplicata::Padrao},    {"FRIG", false, "N", 0, ConsultaDuplicata::MetodoC},
        {"SOAP", false, "N", 1, ConsultaDuplicata::SemTitulo}, {"FRIG", true, "N", 1, ConsultaDuplicata::Marchant},
        {"SOAP", false, "C", 0, ConsultaDuplicata::Marchant},
    };
    for (const auto& c : casos) {
        m_banco.exec(QStringLiteral("UPDATE MERVA_FIS.EMPRESA SET RAMO_ATIVIDADE = '%1'").arg(QLatin1String(c.ramo)));
        m_banco.exec(QStringLiteral("UPDATE MERVA_VEN.ROMANEIO SET DISTRIBUIR = '%1'").arg(QLatin1String(c.distribuir)));
        m_banco.exec(QStringLiteral("UPDATE MERVA_FIN.REPRESENTANTE SET COMPOSICAO_COMISSAO = '%1'")
                         .arg(c.cargaDoMarchante ? QLatin1Char('R') : QLatin1Char('C')));
        m_banco.exec(QStringLiteral("UPDATE MERVA_FIN.CLIENTE SET MARCHANT = %1").arg(c.clienteMarchant));
        m_boleto.consulta.reset();
        m_janelas.answer(0);
        documentos(QStringLiteral("1"));
        EXPECT_EQ(m_boleto.consulta, c.esperada) << c.ramo << ' ' << c.cargaDoMarchante << ' ' << c.distribuir;
    }
}

TEST_F(DocumentosNotasTeste, TitulosBaixadosAvisamENaoGeramBoletos)
{
    m_banco.exec(QStringLiteral("UPDATE MERVA_FIN.TITULO_RECEBER SET DATA_BAIXA = DATE '2024-03-05'"));
    m_dialogos.answer(ui::Button::Ok);
    documentos(QStringLiteral("2"));
    EXPECT_EQ(avisos(), QStringList{QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa "
                                                   "ser feito direto no programa de Títulos a Receber.")});
    EXPECT_FALSE(m_boleto.chamadas.contains(QStringLiteral("boletos 2 1 0")));
}

TEST_F(DocumentosNotasTeste, NotaNaoAutorizadaNaoMostraNemAsDuplicatas)
{
    m_dialogos.answer(ui::Button::Ok);
    EXPECT_THROW(documentos(QStringLiteral("1, 3")), platform::Abort);
    EXPECT_EQ(avisos(), QStringList{QStringLiteral("Não é permitido a impressão dos Documentos da(s) nota(s) 503 pois "
                                                   "somente é permitido a impressão de Documentos de notas fiscais "
                                                   "Autorizadas ou Emitidas em Contingência! ")});
    EXPECT_TRUE(m_boleto.chamadas.isEmpty());
    EXPECT_TRUE(m_janelas.records().empty());
}

TEST_F(DocumentosNotasTeste, LayoutNaoHomologadoParaAntesDosBoletos)
{
    m_banco.exec(QStringLiteral("UPDATE MERVA.CONFIG_MERVA SET IMPRIME_DUPLICATA = 'OUTRO'"));
    m_dialogos.answer(ui::Button::Ok);
    EXPECT_THROW(documentos(QStringLiteral("1, 2")), platform::Abort);
    EXPECT_EQ(avisos(), QStringList{QStringLiteral("Layout de Duplicata (OUTRO) não homologado para o eDoc! Verifique os "
                                                   "parametros de configuração do sistema.")});
    EXPECT_FALSE(m_boleto.chamadas.contains(QStringLiteral("boletos 2 1 0")));
    EXPECT_EQ(chavesRestantes(), 0);
}

TEST_F(DocumentosNotasTeste, RemessaPelaApiNuncaMostraDuplicatas)
{
    int api = 0;
    edoc::ServicosVizinhos servicos;
    servicos.tipoRemessaBoleto = [] { return QStringLiteral("PG"); };
    servicos.registrarBoletosApi = [&api] { ++api; };
    documentos(QStringLiteral("1, 2"), servicos);
    EXPECT_EQ(api, 1);
    EXPECT_TRUE(m_boleto.chamadas.isEmpty());
    EXPECT_TRUE(m_janelas.records().empty());
}

TEST_F(DocumentosNotasTeste, CadaCertificadoSabeQualNotaImprimir)
{
    QList<double> notas;
    for (int i = 0; i < 2; ++i)
        m_janelas.answer([&notas](QDialog& dialogo) {
            auto& certificado = dynamic_cast<TF_Rel_Nota_Avulsa_Certificado_Inspecao&>(dialogo);
            notas << certificado.vSequencialNotaSaida << certificado.vNumeroNota;
            return 0;
        });
    db::Query selecao;
    selecao.setSqlText(QStringLiteral("SELECT ID_NOTA_FISCAL, NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA "
                                      "FROM MERVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (1, 2) ORDER BY 1"));
    selecao.open();
    edoc::imprimirCertificadosNotas(selecao, nullptr);
    EXPECT_EQ(notas, (QList<double>{101, 501, 102, 502}));
}

} // namespace
