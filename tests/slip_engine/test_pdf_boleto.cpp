// Slips as output: PDF files read back by outside tools, page counts, file names, the printer and
// the preview, pictures and logos.

#include "platform/core/private_temp.h"
#include "BolCobranca.h"
#include "impressao/BolBoleto021.h"
#include "impressao/BolBoleto104.h"
#include "impressao/BolBoleto5.h"
#include "impressao/BolBoleto5SemRegistro.h"
#include "impressao/logos_bancos.h"
#include "impressao_apoio.h"
#include "mensagens_erro.h"
#include "slip_clock.h"
#include "slip_error.h"
#include "../support/qt_printers.h"

#include "impressao/visualizacao_boleto.h"
#include "platform/report/output.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace slip;
using namespace impressao;

namespace {

// Stands in for the screens' preview while it lives, keeping what it was shown.
class VisualizacaoGravada : public VisualizacaoBoleto
{
public:
    VisualizacaoGravada() { definirVisualizacaoBoleto(this); }
    ~VisualizacaoGravada() override { definirVisualizacaoBoleto(nullptr); }

    void visualizar(const report::Document& documento) override { mostrados.push_back(documento); }

    std::vector<report::Document> mostrados;
};

// The temporary folder of the slips, one of the test's own.
class PastaTemporaria
{
public:
    PastaTemporaria() : m_anterior(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(m_pasta.path())); }
    ~PastaTemporaria() { qputenv("TMPDIR", m_anterior); }

    QString caminho() const { return m_pasta.path(); }
    // The slips' files: in the process's own folder, which is made inside this one.
    QString pastaDosArquivos() const { return platform::privateTempFolder(); }
    QStringList arquivos() const { return QDir(pastaDosArquivos()).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir m_pasta;
    QByteArray m_anterior;
};

// One slip of each of the 28 banks, written by GerarPDF and read back by a scanner and a text tool.
class PdfDoBanco : public ::testing::TestWithParam<const char*>
{
protected:
    ScopedDataAtual ano2025{QDate(2025, 6, 15)};
    PastaTemporaria pasta;
};

TEST_P(PdfDoBanco, CodigoDeBarrasLidoETextosImpressos)
{
    if (!ferramentaPresente("zbarimg") || !ferramentaPresente("pdftoppm") || !ferramentaPresente("pdftotext"))
        GTEST_SKIP() << "zbar-tools or poppler-utils is not installed";
    const casos_bancos::CasoBanco& caso = casoDoBanco(GetParam());
    TBolTitulo titulo;
    preencherBoleto(titulo, caso);
    const TBolCobCodBar codigo = titulo.CodigoBarra();
    QStringList mensagens{QStringLiteral("de antes")};

    const QString pdf = titulo.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), mensagens);

    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(paginasPdf(pdf), 1);
    EXPECT_EQ(codigoLidoNoPdf(pdf, 1, pasta.caminho()), codigo.Codigo);
    const QString texto = textoPdf(pdf);
    EXPECT_TRUE(texto.contains(codigo.LinhaDigitavel())) << texto.toStdString();
    const QString nossoNumero = caso.impressao.NossoNumero ? QString::fromUtf8(caso.impressao.NossoNumero).simplified()
                                                           : titulo.NossoNumero;
    EXPECT_TRUE(texto.contains(nossoNumero)) << nossoNumero.toStdString();
    const QStringList instrucoes{s("Cobrar juros de R$ 0,41 por dia de atraso"),
                                 s("Não receber após 30 dias do vencimento"), s("Multa de 2% após o vencimento")};
    // In the order of the bank's rules (bank 329 puts the free lines first).
    EXPECT_TRUE(std::is_permutation(mensagens.cbegin(), mensagens.cend(), instrucoes.cbegin(), instrucoes.cend()))
        << mensagens.join(u'|').toStdString();
    for (const QString& linha : instrucoes)
        EXPECT_TRUE(texto.contains(linha)) << linha.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Bancos, PdfDoBanco,
                         ::testing::Values("001", "004", "021", "033", "094", "104", "212", "224", "237", "246", "275",
                                           "329", "341", "347", "356", "399", "409", "422", "453", "457", "479", "604",
                                           "643", "653", "707", "745", "748", "756"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("banco") + info.param;
                         });

// With all four parts (about 336 mm) a page of 292 mm is not enough; each layout's own heights
// decide when the compensation slip moves to a second page.
TEST(PaginasDoBoleto, QuatroLayoutsEAPassagemParaASegundaPagina)
{
    struct Caso
    {
        const char* banco;
        int cobrancaRegistrada;
        bool entrega;
        bool registro;
        int paginas;
    };
    const Caso casos[] = {
        {"341", 1, false, false, 1}, {"341", 1, true, false, 1},  {"341", 1, false, true, 1},
        {"341", 1, true, true, 2},   {"021", 1, false, true, 1},  {"021", 1, true, true, 2},
        {"104", 1, true, false, 1},  {"104", 1, false, true, 2},  {"104", 1, true, true, 2},
        {"399", 0, true, false, 1},  {"399", 0, false, true, 2},  {"399", 1, false, true, 1},
    };
    PastaTemporaria pasta;
    for (const Caso& caso : casos) {
        TBolTitulo titulo;
        preencherBoleto(titulo, casoDoBanco(caso.banco));
        titulo.CobrancaRegistrada = caso.cobrancaRegistrada;
        titulo.ImprimeComprovanteEntrega =
            caso.entrega ? TImprimeComprovanteEntrega::aSim : TImprimeComprovanteEntrega::aNao;
        titulo.ImprimeFichaRegistro = caso.registro ? TImprimeFichaRegistro::tSim : TImprimeFichaRegistro::tNao;
        const report::PrintCapture impressos;
        titulo.Imprimir();
        ASSERT_EQ(impressos.documents().size(), 1u);
        const report::Document& documento = impressos.documents().front();
        const std::string rotulo = std::string(caso.banco) + (caso.entrega ? " entrega" : "") +
                                   (caso.registro ? " registro" : "");
        EXPECT_EQ(documento.pageCount(), caso.paginas) << rotulo;
        // The compensation slip, with its bar code, is always on the last page.
        EXPECT_TRUE(documento.page(documento.pageCount() - 1).texts().contains(titulo.CodigoBarra().LinhaDigitavel()))
            << rotulo;
        const QPageLayout pagina = documento.pageLayout();
        EXPECT_EQ(pagina.pageSize().id(), QPageSize::A4);
        EXPECT_EQ(pagina.margins(QPageLayout::Millimeter), QMarginsF(10, 5, 10, 0));
        if (caso.paginas == 2 && ferramentaPresente("pdfinfo")) {
            QStringList mensagens;
            const QString pdf = titulo.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), mensagens);
            EXPECT_EQ(paginasPdf(pdf), 2) << rotulo;
            if (ferramentaPresente("zbarimg") && ferramentaPresente("pdftoppm")) {
                EXPECT_EQ(codigoLidoNoPdf(pdf, 2, pasta.caminho()), titulo.CodigoBarra().Codigo) << rotulo;
            }
        }
    }
}

// Each bank prints with its layout: a caption only that layout has tells which.
TEST(LayoutDoBanco, EscolhidoPeloBancoEPelaCobrancaRegistrada)
{
    struct Caso
    {
        const char* banco;
        int cobrancaRegistrada;
        const char* legenda;
    };
    const Caso casos[] = {
        {"104", 1, "xValor"},
        {"021", 1, "CHAVE ASBACE: "},
        {"399", 0, "CNR - COBRANÇA NÃO REGISTRADA"},
        {"399", 1, "Recibo do Pagador"},
        {"341", 0, "Recibo do Pagador"},
    };
    const char* const exclusivas[] = {"xValor", "CHAVE ASBACE: ", "CNR - COBRANÇA NÃO REGISTRADA"};
    for (const Caso& caso : casos) {
        TBolTitulo titulo;
        preencherBoleto(titulo, casoDoBanco(caso.banco));
        titulo.CobrancaRegistrada = caso.cobrancaRegistrada;
        const report::PrintCapture impressos;
        titulo.Imprimir();
        const QString textos = impressos.documents().front().page(0).texts().join(u'|');
        EXPECT_TRUE(textos.contains(s(caso.legenda))) << caso.banco << caso.cobrancaRegistrada;
        for (const char* outra : exclusivas)
            if (qstrcmp(outra, caso.legenda) != 0) {
                EXPECT_FALSE(textos.contains(s(outra))) << caso.banco << " " << outra;
            }
    }
}

TEST(ArquivoPdf, NomeComNossoNumeroDocumentoEMomentoSemSobrescrever)
{
    PastaTemporaria pasta;
    const ScopedDataHoraAtual momento(QDateTime(QDate(2025, 3, 10), QTime(14, 5, 9)));
    TBolTitulo titulo;
    preencherBoleto(titulo, casoDoBanco("341"));
    titulo.NumeroDocumento = QStringLiteral("NF 123/1");
    EXPECT_EQ(titulo.NomeArquivoPDF(), s("Tit12345678NF 123-110032025140509.pdf"));

    QStringList mensagens;
    const QString primeiro = titulo.GerarPDF(QStringLiteral("X"), QStringLiteral("M"), mensagens);
    EXPECT_EQ(primeiro, platform::privateTempFolder() + QDir::separator() + titulo.NomeArquivoPDF());
    EXPECT_EQ(QFileInfo(QFileInfo(primeiro).absolutePath()).absolutePath(), QFileInfo(pasta.caminho()).absoluteFilePath());
    // The same slip again within the same second gets a name of its own.
    const qint64 tamanho = QFileInfo(primeiro).size();
    titulo.ValorDocumento = Currency::fromCents(99);
    const QString segundo = titulo.GerarPDF(QStringLiteral("X"), QStringLiteral("M"), mensagens);
    EXPECT_EQ(QFileInfo(segundo).fileName(), s("Tit12345678NF 123-110032025140509_2.pdf"));
    EXPECT_EQ(QFileInfo(primeiro).size(), tamanho);
    EXPECT_EQ(pasta.arquivos(),
              QStringList({s("Tit12345678NF 123-110032025140509.pdf"), s("Tit12345678NF 123-110032025140509_2.pdf")}));
}

TEST(ArquivoPdf, FalhaNaoDeixaArquivo)
{
    PastaTemporaria pasta;
    TBolTitulo titulo;
    preencherBoleto(titulo, casoDoBanco("341"));
    QStringList mensagens{QStringLiteral("de antes")};

    // A slip that cannot be filled writes nothing.
    titulo.NossoNumero.clear();
    EXPECT_EQ(mensagemDe([&] { titulo.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), mensagens); }),
              s("Nosso Número em branco ou Inválido ()!"));
    EXPECT_TRUE(pasta.arquivos().isEmpty());

    // A file that cannot be written leaves nothing under its name, nor beside it.
    titulo.NossoNumero = QStringLiteral("12345678");
    TBoleto layout;
    titulo.PrepararBoleto(layout);
    const QString semPasta = pasta.caminho() + QStringLiteral("/nao-existe/boleto.pdf");
    EXPECT_NE(mensagemDe([&] { TBolTitulo::SalvarRelatorioPDF(layout, semPasta, QStringLiteral("A")); }),
              QStringLiteral("<nenhum erro>"));
    EXPECT_TRUE(pasta.arquivos().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(semPasta));

    // Nor does a temporary folder that is not a folder (the process's own folder, cleaned away, is
    // made again there).
    const QString arquivoComum = pasta.caminho() + QStringLiteral("/comum");
    QFile(arquivoComum).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir(pasta.pastaDosArquivos()).removeRecursively());
    qputenv("TMPDIR", QFile::encodeName(arquivoComum));
    EXPECT_TRUE(mensagemDe([&] { titulo.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), mensagens); })
                    .startsWith(s("Não foi possível criar uma pasta temporária própria")));
    EXPECT_EQ(QDir(pasta.caminho()).entryList(QDir::Files), QStringList{QStringLiteral("comum")});
}

// The bar code and the PDF go through one check: no slip gets a bar code and then no PDF, and none
// is made by defaulting a blank value or cutting a long one. Each message names the field and the
// rule; nothing is written.
TEST(ArquivoPdf, UmaRegraParaOCodigoDeBarrasEOPdf)
{
    struct Caso
    {
        const char* banco;
        std::function<void(TBolTitulo&)> alterar;
        const char* mensagem; // nullptr: accepted by both
    };
    const auto conta = [](TBolTitulo& t) -> TBolContaBancaria& { return t.Cedente.ContaBancaria; };
    const Caso casos[] = {
        {"356", [](TBolTitulo& t) { t.NossoNumero = QStringLiteral("12345678"); },
         "Nosso Número: '12345678' tem mais de 7 dígitos"},
        {"745", [](TBolTitulo& t) { t.NossoNumero = QStringLiteral("12345678901"); },
         "Nosso Número: '12345678901' tem mais de 10 dígitos"},
        {"745", [](TBolTitulo& t) { t.NossoNumero = QStringLiteral("01234567890"); }, nullptr},
        {"275", [](TBolTitulo& t) { t.Carteira = QStringLiteral("12"); }, "Carteira: '12' tem mais de 1 dígitos"},
        {"643", [](TBolTitulo& t) { t.Cedente.CodigoCedente = QStringLiteral("12345678"); },
         "Código do Beneficiário: '12345678' tem mais de 7 dígitos"},
        {"707", [](TBolTitulo& t) { t.Cedente.CodigoCedente = QStringLiteral("12345678"); },
         "Código do Beneficiário: '12345678' tem mais de 7 dígitos"},
        {"341", [](TBolTitulo& t) { t.NossoNumero = QStringLiteral("123456789"); },
         "Nosso Número: '123456789' tem mais de 8 dígitos"},
        {"341", [](TBolTitulo& t) { t.NossoNumero = QStringLiteral("0012345678"); }, nullptr},
        {"341", [&](TBolTitulo& t) { conta(t).CodigoAgencia = QStringLiteral("1A34"); },
         "Agência: 'A' não é um valor inteiro válido"},
        {"341", [&](TBolTitulo& t) { conta(t).NumeroConta = QStringLiteral("123456"); },
         "Conta: '123456' tem mais de 5 dígitos"},
        {"341", [](TBolTitulo& t) { t.Carteira = QStringLiteral("0109"); }, nullptr},
        {"104", [](TBolTitulo& t) { t.Carteira = QStringLiteral("SRX"); }, "Carteira: 'SRX' tem mais de 2 caracteres"},
        {"212", [](TBolTitulo& t) { t.Cedente.CodigoConvenio = QStringLiteral("12345678"); },
         "Convênio: '12345678' tem mais de 7 dígitos"},
        {"453", [&](TBolTitulo& t) { conta(t).CodigoAgencia = QStringLiteral("1234"); },
         "Agência: '1234' tem mais de 3 dígitos"},
        // Blank or empty values that became zeros.
        {"341", [&](TBolTitulo& t) { conta(t).CodigoAgencia = QStringLiteral("  "); },
         "Agência: campo obrigatório em branco"},
        {"033", [&](TBolTitulo& t) { conta(t).CodigoAgencia.clear(); }, "Agência: campo obrigatório em branco"},
        {"341", [](TBolTitulo& t) { t.NossoNumero.clear(); }, "Nosso Número em branco ou Inválido ()!"},
        {"341", [](TBolTitulo& t) { t.Carteira = QStringLiteral(" "); }, "Carteira: campo obrigatório em branco"},
        {"021", [&](TBolTitulo& t) { conta(t).NumeroConta.clear(); }, "Conta: campo obrigatório em branco"},
        {"033", [](TBolTitulo& t) { t.Cedente.CodigoCedente.clear(); },
         "Código do Beneficiário: campo obrigatório em branco"},
        {"745", [](TBolTitulo& t) { t.Cedente.CodigoConvenio.clear(); }, "Convênio: campo obrigatório em branco"},
        {"341", [](TBolTitulo& t) { t.ValorDocumento = Currency::fromUnits(10); },
         "Valor do Documento: 0,001 é menor que um centavo"},
        // Values cut to their field.
        {"004", [&](TBolTitulo& t) { conta(t).DigitoConta = QStringLiteral("12"); },
         "Dígito da Conta: '12' tem mais de 1 dígitos"},
        {"422", [](TBolTitulo& t) { t.Cedente.DigitoCodigoCedente = QStringLiteral("12"); },
         "Dígito do Código do Beneficiário: '12' tem mais de 1 dígitos"},
        {"756", [](TBolTitulo& t) { t.Parcela = QStringLiteral("1234"); }, "Parcela: '1234' tem mais de 3 dígitos"},
        {"399", [](TBolTitulo& t) {
             t.CobrancaRegistrada = 0;
             t.Cedente.CodigoCedente = QStringLiteral("1234567");
             t.DataJuliana = QStringLiteral("12345");
         },
         "Data Juliana: '12345' tem mais de 4 dígitos"},
        {"453", [&](TBolTitulo& t) { conta(t).NumeroContrato = QStringLiteral("12345678"); },
         "Número do Contrato: '12345678' tem mais de 7 dígitos"},
        {"748", [&](TBolTitulo& t) { conta(t).PostoAgencia = QStringLiteral("1A"); },
         "Posto da Agência: 'A' não é um valor inteiro válido"},
        {"237", [&](TBolTitulo& t) {
             conta(t).BancoCorrespondente = QStringLiteral("320");
             conta(t).CodigoAgenciaCorrespondente = QStringLiteral("123");
         },
         "Agência Correspondente: '123' tem mais de 2 dígitos"},
        // The reserved factor.
        {"341", [](TBolTitulo& t) { t.DataVencimento = QDateTime(QDate(1997, 10, 7), QTime(0, 0)); },
         "Vencimento: 07/10/1997 daria o fator 0000, reservado aos boletos sem vencimento"},
    };
    PastaTemporaria pasta;
    for (const Caso& caso : casos) {
        TBolTitulo titulo;
        preencherBoleto(titulo, casoDoBanco(caso.banco));
        caso.alterar(titulo);
        const QString esperado = caso.mensagem ? s(caso.mensagem) : QStringLiteral("<nenhum erro>");
        const std::string rotulo = std::string(caso.banco) + ": " + (caso.mensagem ? caso.mensagem : "aceito");
        EXPECT_EQ(mensagemDe([&] { titulo.CodigoBarra(); }), esperado) << rotulo;
        QStringList mensagens;
        EXPECT_EQ(mensagemDe([&] { titulo.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), mensagens); }),
                  esperado)
            << rotulo;
        EXPECT_EQ(pasta.arquivos().size(), caso.mensagem ? 0 : 1) << rotulo;
        for (const QString& arquivo : pasta.arquivos())
            QFile::remove(pasta.pastaDosArquivos() + u'/' + arquivo);
    }
}

// Every value a bank's bar code carries, left blank (empty or blanks only), stops the slip by its
// name: neither a bar code nor a PDF is made from it (blank digits, post and company code used to
// become zeros and a bar code that looked valid).
TEST(ArquivoPdf, CamposDoCodigoDeBarrasEmBrancoSaoRecusadosPeloNome)
{
    struct Caso
    {
        const char* caso; // the case of the banks' table
        const char* campo;
        QString& (*valor)(TBolTitulo&);
    };
    using T = TBolTitulo;
    const Caso casos[] = {
        {"banco004", "Dígito da Conta", [](T& t) -> QString& { return t.Cedente.ContaBancaria.DigitoConta; }},
        {"banco021", "Dígito da Conta", [](T& t) -> QString& { return t.Cedente.ContaBancaria.DigitoConta; }},
        {"banco275", "Dígito da Conta", [](T& t) -> QString& { return t.Cedente.ContaBancaria.DigitoConta; }},
        {"banco399_registrada", "Dígito da Conta",
         [](T& t) -> QString& { return t.Cedente.ContaBancaria.DigitoConta; }},
        {"banco104", "Dígito do Código do Beneficiário",
         [](T& t) -> QString& { return t.Cedente.DigitoCodigoCedente; }},
        {"banco422", "Dígito do Código do Beneficiário",
         [](T& t) -> QString& { return t.Cedente.DigitoCodigoCedente; }},
        {"banco756", "Dígito do Código do Beneficiário",
         [](T& t) -> QString& { return t.Cedente.DigitoCodigoCedente; }},
        {"banco409", "Dígito da Agência",
         [](T& t) -> QString& { return t.Cedente.ContaBancaria.DigitoAgencia; }},
        {"banco653", "Código da Empresa no Banco",
         [](T& t) -> QString& { return t.Cedente.CodigoEmpresaBanco; }},
        {"banco748", "Posto da Agência",
         [](T& t) -> QString& { return t.Cedente.ContaBancaria.PostoAgencia; }},
        {"banco453", "Tipo do Contrato",
         [](T& t) -> QString& { return t.Cedente.ContaBancaria.TipoContrato; }},
        {"banco453", "Número do Contrato",
         [](T& t) -> QString& { return t.Cedente.ContaBancaria.NumeroContrato; }},
        {"banco453", "Dígito do Contrato",
         [](T& t) -> QString& { return t.Cedente.ContaBancaria.DigitoContrato; }},
        {"banco756", "Parcela", [](T& t) -> QString& { return t.Parcela; }},
        {"banco399_sem_registro", "Data Juliana", [](T& t) -> QString& { return t.DataJuliana; }},
        {"banco341", "Agência", [](T& t) -> QString& { return t.Cedente.ContaBancaria.CodigoAgencia; }},
        {"banco341", "Conta", [](T& t) -> QString& { return t.Cedente.ContaBancaria.NumeroConta; }},
        {"banco341", "Carteira", [](T& t) -> QString& { return t.Carteira; }},
        {"banco237_digito_P", "Conta", [](T& t) -> QString& { return t.Cedente.ContaBancaria.NumeroConta; }},
        {"banco033_nosso_numero_curto", "Código do Beneficiário",
         [](T& t) -> QString& { return t.Cedente.CodigoCedente; }},
        {"banco745", "Convênio", [](T& t) -> QString& { return t.Cedente.CodigoConvenio; }},
    };
    const ScopedDataAtual ano2025{QDate(2025, 6, 15)};
    PastaTemporaria pasta;
    for (const Caso& caso : casos) {
        const auto* dados =
            std::find_if(std::begin(casos_bancos::casos), std::end(casos_bancos::casos),
                         [&](const casos_bancos::CasoBanco& c) { return qstrcmp(c.nome, caso.caso) == 0; });
        ASSERT_NE(dados, std::end(casos_bancos::casos)) << caso.caso;
        for (const QString& branco : {QString(), QStringLiteral("   ")}) {
            const std::string rotulo =
                std::string(caso.caso) + ": " + caso.campo + " '" + branco.toStdString() + "'";
            TBolTitulo titulo;
            preencherBoleto(titulo, *dados);
            ASSERT_FALSE(caso.valor(titulo).trimmed().isEmpty()) << rotulo << ": the case must fill it";
            caso.valor(titulo) = branco;
            const QString esperado = s(caso.campo) + QStringLiteral(": campo obrigatório em branco");
            EXPECT_EQ(mensagemDe([&] { titulo.CodigoBarra(); }), esperado) << rotulo;
            QStringList mensagens;
            EXPECT_EQ(
                mensagemDe([&] { titulo.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), mensagens); }),
                esperado)
                << rotulo;
            EXPECT_TRUE(pasta.arquivos().isEmpty()) << rotulo << ": a file was written";
        }
    }
}

// "I" prints on the report's printer, "V" previews, anything else does neither; origin "A" leaves
// the printer alone, any other picks the first PDF printer installed.
TEST(ArquivoPdf, OperacaoEOrigemDaGeracao)
{
    struct Caso
    {
        const char* operacao;
        const char* origem;
        QStringList impressoras;
        int impressos;
        int previas;
        int leiturasDasImpressoras;
        const char* impressora;
    };
    const Caso casos[] = {
        {"X", "M", {QStringLiteral("Laser")}, 0, 0, 1, ""},
        {"", "M", {}, 0, 0, 1, ""},
        {"I", "A", {QStringLiteral("Microsoft Print to PDF")}, 1, 0, 0, ""},
        {"I", "M", {QStringLiteral("Laser"), QStringLiteral("Impressora pdf"), QStringLiteral("PDF2")}, 1, 0, 1,
         "Impressora pdf"},
        {"Imprimir", "I", {QStringLiteral("Laser")}, 1, 0, 1, ""},
        {"V", "A", {}, 0, 1, 0, ""},
        {"v", "M", {}, 0, 0, 1, ""},
    };
    for (const Caso& caso : casos) {
        PastaTemporaria pasta;
        const report::PrinterListScope impressoras(caso.impressoras);
        const report::PrintCapture impressos;
        VisualizacaoGravada previas;
        TBolTitulo titulo;
        preencherBoleto(titulo, casoDoBanco("341"));
        QStringList mensagens;
        const QString pdf =
            titulo.GerarPDF(QString::fromLatin1(caso.operacao), QString::fromLatin1(caso.origem), mensagens);
        const std::string rotulo = std::string(caso.operacao) + "/" + caso.origem;
        EXPECT_TRUE(QFileInfo::exists(pdf)) << rotulo;
        EXPECT_EQ(int(impressos.documents().size()), caso.impressos) << rotulo;
        EXPECT_EQ(int(previas.mostrados.size()), caso.previas) << rotulo;
        EXPECT_EQ(impressoras.reads(), caso.leiturasDasImpressoras) << rotulo;
        if (!impressos.documents().empty()) {
            EXPECT_EQ(impressos.documents().front().printerName, s(caso.impressora)) << rotulo;
            EXPECT_EQ(impressos.documents().front().title,
                      s(" Cobrança - 000123/1  Banco Itaú S.A. - Sacado: Cliente Pagador S.A."));
        }
    }
}

TEST(Visualizacao, PelaVisualizacaoInstaladaOuRecusadaSemEla)
{
    TBolTitulo titulo;
    preencherBoleto(titulo, casoDoBanco("104"));
    {
        VisualizacaoGravada visualizacao;
        titulo.Visualizar();
        ASSERT_EQ(visualizacao.mostrados.size(), 1u);
        EXPECT_EQ(visualizacao.mostrados.front().title,
                  s(" Cobrança - 000123/1  Caixa Econ. Federal - Sacado: Cliente Pagador S.A."));
        EXPECT_TRUE(visualizacao.mostrados.front().page(0).texts().contains(QStringLiteral("xValor")));
    }
    // A program without screens says so before any file is written.
    PastaTemporaria pasta;
    const QString semTela = s("Visualização do boleto: não há tela de visualização neste programa");
    EXPECT_EQ(mensagemDe([&] { titulo.Visualizar(); }), semTela);
    QStringList mensagens;
    EXPECT_EQ(mensagemDe([&] { titulo.GerarPDF(QStringLiteral("V"), QStringLiteral("A"), mensagens); }), semTela);
    EXPECT_TRUE(pasta.arquivos().isEmpty());
}

// The pictures always show the general layout, at 96 dots per inch.
TEST(Imagens, BoletoEFichaDeCompensacao)
{
    TBolTitulo titulo;
    preencherBoleto(titulo, casoDoBanco("104"));
    const QImage boleto = titulo.ImagemBoleto();
    EXPECT_EQ(boleto.size(), QSize(794, 1123));
    EXPECT_EQ(boleto.format(), QImage::Format_Mono);

    const auto desenhar = [](SlipLayout& layout) {
        QImage imagem(794, 1123, QImage::Format_RGB32);
        imagem.setDotsPerMeterX(3780);
        imagem.setDotsPerMeterY(3780);
        imagem.fill(Qt::white);
        QPainter pintor(&imagem);
        layout.Prepare().page(0).paint(pintor);
        pintor.end();
        return imagem.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::AvoidDither);
    };
    TBoleto geral;
    titulo.PrepararBoleto(geral);
    TBoleto104 proprio;
    titulo.PrepararBoleto104(proprio);
    EXPECT_EQ(boleto, desenhar(geral));
    EXPECT_NE(boleto, desenhar(proprio));

    const QImage ficha = titulo.ImagemFichaCompensacao();
    EXPECT_EQ(ficha.size(), QSize(794, 1123 - 719));
    EXPECT_EQ(ficha, boleto.copy(35, 720, 728, 1123 - 720).scaled(794, 404));
}

TEST(Logos, NeutrosOuDaPastaDocumentada)
{
    EXPECT_EQ(QFileInfo(PastaLogosBancos()).fileName(), QStringLiteral("logos_bancos"));
    const QImage neutro = LogoBanco(QStringLiteral("341"));
    EXPECT_FALSE(neutro.isNull());

    QTemporaryDir pasta;
    QImage proprio(70, 17, QImage::Format_RGB32);
    proprio.fill(QColor(200, 0, 0));
    ASSERT_TRUE(proprio.save(pasta.filePath(QStringLiteral("341.png"))));
    DefinirPastaLogosBancos(pasta.path());
    EXPECT_EQ(LogoBanco(QStringLiteral("341")).pixelColor(5, 5), QColor(200, 0, 0));
    EXPECT_NE(LogoBanco(QStringLiteral("033")), proprio) << "a bank without a file keeps the neutral logo";

    TBolTitulo titulo;
    preencherBoleto(titulo, casoDoBanco("341"));
    TBoleto layout;
    titulo.PrepararBoleto(layout);
    EXPECT_EQ(layout.item(QStringLiteral("imgNomeBancoItau3")).picture.pixelColor(5, 5), QColor(200, 0, 0));

    DefinirPastaLogosBancos(QString());
    EXPECT_EQ(LogoBanco(QStringLiteral("341")), neutro);
}

} // namespace
