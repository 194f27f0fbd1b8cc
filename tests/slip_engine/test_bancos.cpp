#include "BolCobranca.h"
#include "bol_registro_bancos.h"
#include "casos_bancos.h"
#include "digitos_independentes.h"
#include "slip_clock.h"
#include "slip_error.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

using namespace slip;
using namespace casos_bancos;

namespace {

class RegrasDoBanco : public ::testing::TestWithParam<CasoBanco>
{
protected:
    // Bank 237 carrying slips of bank 422 numbers them by the current year.
    ScopedDataAtual ano2025{QDate(2025, 6, 15)};
};

TEST_P(RegrasDoBanco, DigitoCampoLivreCodigoDeBarrasELinhaDigitavel)
{
    const CasoBanco& caso = GetParam();
    TBolTitulo titulo;
    preencher(titulo, caso);

    EXPECT_EQ(titulo.CalcularDigitoNossoNumero(), QString::fromLatin1(caso.digito));

    const BankClass* classe = BankRegistry::findByCode(QString::fromLatin1(caso.banco));
    ASSERT_NE(classe, nullptr);
    const QString campoLivre = classe->GetCampoLivreCodigoBarra(titulo);
    EXPECT_EQ(campoLivre, QString::fromLatin1(caso.campoLivre));
    EXPECT_EQ(campoLivre.size(), 25);

    const TBolCobCodBar codigoBarra = titulo.CodigoBarra();
    EXPECT_EQ(codigoBarra.Codigo, QString::fromLatin1(caso.codigoBarras));
    EXPECT_EQ(codigoBarra.LinhaDigitavel(), QString::fromLatin1(caso.linhaDigitavel));

    // The layout of the code and of the line, checked with digits computed apart from the engine.
    const std::string codigo = codigoBarra.Codigo.toStdString();
    ASSERT_EQ(codigo.size(), 44u);
    EXPECT_EQ(codigo.substr(0, 3), caso.banco);
    EXPECT_EQ(codigo[3], '9');
    EXPECT_EQ(codigo.substr(5, 4), "1016");
    EXPECT_EQ(codigo.substr(9, 10), "0000123456");
    EXPECT_EQ(codigo.substr(19), caso.campoLivre);
    EXPECT_EQ(codigo[4], teste::digitoGeral(codigo.substr(0, 4) + codigo.substr(5)));
    const std::string campo1 = codigo.substr(0, 4) + codigo.substr(19, 5);
    const std::string campo2 = codigo.substr(24, 10);
    const std::string campo3 = codigo.substr(34, 10);
    const std::string linha = campo1.substr(0, 5) + "." + campo1.substr(5) + teste::mod10(campo1) + " " +
                              campo2.substr(0, 5) + "." + campo2.substr(5) + teste::mod10(campo2) + " " +
                              campo3.substr(0, 5) + "." + campo3.substr(5) + teste::mod10(campo3) + " " +
                              codigo[4] + " " + codigo.substr(5, 14);
    EXPECT_EQ(codigoBarra.LinhaDigitavel().toStdString(), linha);
}

TEST_P(RegrasDoBanco, FormatarBoleto)
{
    const CasoBanco& caso = GetParam();
    TBolTitulo titulo;
    preencher(titulo, caso);
    const QString inicial = QStringLiteral("inicial");
    QString agencia = inicial, nossoNumero = inicial, carteira = inicial, especie = inicial, uso = inicial;

    BankRegistry::findByCode(QString::fromLatin1(caso.banco))
        ->FormatarBoleto(titulo, agencia, nossoNumero, carteira, especie, uso);

    const auto esperado = [&](const char* texto) { return texto ? QString::fromUtf8(texto) : inicial; };
    EXPECT_EQ(agencia, esperado(caso.impressao.AgenciaCodigoCedente));
    EXPECT_EQ(nossoNumero, esperado(caso.impressao.NossoNumero));
    EXPECT_EQ(carteira, esperado(caso.impressao.Carteira));
    EXPECT_EQ(especie, esperado(caso.impressao.EspecieDocumento));
    EXPECT_EQ(uso, esperado(caso.impressao.UsoBanco));
}

INSTANTIATE_TEST_SUITE_P(Bancos, RegrasDoBanco, ::testing::ValuesIn(casos),
                         [](const ::testing::TestParamInfo<CasoBanco>& info) {
                             return std::string(info.param.nome);
                         });

// An empty number gave a bar code of zeros that pointed at no slip.
TEST(RegrasDoBanco, NossoNumeroVazioERecusadoEmTodosOsBancos)
{
    for (const CasoBanco& caso : casos) {
        TBolTitulo titulo;
        preencher(titulo, caso);
        titulo.NossoNumero.clear();
        try {
            titulo.CodigoBarra();
            ADD_FAILURE() << caso.nome;
        } catch (const SlipError& erro) {
            EXPECT_EQ(erro.message(), u"Nosso Número em branco ou Inválido ()!") << caso.nome;
        }
    }
}

// A blank value was read as zeros and gave a bar code that looked valid. Blanked, each value of every
// bank either plays no part in its bar code or stops the slip, naming itself when it is the blank
// that stops it (bank 001 without its seven-digit agreement reads another layout, whose number is
// then too long).
TEST(RegrasDoBanco, CampoObrigatorioEmBrancoERecusadoPeloNome)
{
    struct Campo
    {
        const char* nome;
        QString& (*valor)(TBolTitulo&);
    };
    const Campo campos[] = {
        {"Carteira", [](TBolTitulo& t) -> QString& { return t.Carteira; }},
        {"Conta", [](TBolTitulo& t) -> QString& { return t.Cedente.ContaBancaria.NumeroConta; }},
        {"Código do Beneficiário", [](TBolTitulo& t) -> QString& { return t.Cedente.CodigoCedente; }},
        {"Convênio", [](TBolTitulo& t) -> QString& { return t.Cedente.CodigoConvenio; }},
        {"Dígito da Agência",
         [](TBolTitulo& t) -> QString& { return t.Cedente.ContaBancaria.DigitoAgencia; }},
        {"Dígito da Conta", [](TBolTitulo& t) -> QString& { return t.Cedente.ContaBancaria.DigitoConta; }},
        {"Dígito do Código do Beneficiário",
         [](TBolTitulo& t) -> QString& { return t.Cedente.DigitoCodigoCedente; }},
        {"Código da Empresa no Banco",
         [](TBolTitulo& t) -> QString& { return t.Cedente.CodigoEmpresaBanco; }},
        {"Posto da Agência", [](TBolTitulo& t) -> QString& { return t.Cedente.ContaBancaria.PostoAgencia; }},
        {"Tipo do Contrato", [](TBolTitulo& t) -> QString& { return t.Cedente.ContaBancaria.TipoContrato; }},
        {"Número do Contrato",
         [](TBolTitulo& t) -> QString& { return t.Cedente.ContaBancaria.NumeroContrato; }},
        {"Dígito do Contrato",
         [](TBolTitulo& t) -> QString& { return t.Cedente.ContaBancaria.DigitoContrato; }},
        {"Parcela", [](TBolTitulo& t) -> QString& { return t.Parcela; }},
        {"Data Juliana", [](TBolTitulo& t) -> QString& { return t.DataJuliana; }},
    };
    const ScopedDataAtual ano2025{QDate(2025, 6, 15)};
    int recusados = 0;
    for (const CasoBanco& caso : casos) {
        for (const Campo& campo : campos) {
            TBolTitulo titulo;
            preencher(titulo, caso);
            if (campo.valor(titulo).trimmed().isEmpty())
                continue;
            for (const QString branco : {QString(), QStringLiteral("   ")}) {
                campo.valor(titulo) = branco;
                const std::string rotulo = std::string(caso.nome) + ": " + campo.nome;
                try {
                    EXPECT_EQ(titulo.CodigoBarra().Codigo, QString::fromLatin1(caso.codigoBarras))
                        << rotulo << " em branco mudou o código de barras";
                } catch (const SlipError& erro) {
                    if (erro.message().contains(QLatin1String("em branco")))
                        EXPECT_EQ(erro.message(),
                                  QString::fromUtf8(campo.nome) + QStringLiteral(": campo obrigatório em branco"))
                            << rotulo;
                    ++recusados;
                }
            }
        }
    }
    EXPECT_GT(recusados, 0);
}

TEST(RegrasDoBanco, TodosOsVinteEOitoBancosTemNome)
{
    const std::pair<const char*, const char*> nomes[] = {
        {"001", "Banco do Brasil SA"},
        {"004", "BANCO DO NORDESTE"},
        {"021", "BANESTES"},
        {"033", "Santander"},
        {"094", "Banco FINAXIS"},
        {"104", "Caixa Econ. Federal"},
        {"212", " Banco Original S/A"},
        {"224", "BANCO FIBRA"},
        {"237", "BRADESCO S.A."},
        {"246", "ABC do Brasil"},
        {"275", "Banco Real S.A."},
        {"329", "QI SCD"},
        {"341", "Banco Itaú S.A."},
        {"347", "SUDAMERIS"},
        {"356", "Banco Real ABN AMRO"},
        {"399", "HSBC"},
        {"409", "UNIBANCO"},
        {"422", "Banco Safra"},
        {"453", "BANCO RURAL"},
        {"457", "UY3"},
        {"479", "Bank Boston"},
        {"604", "BANCO INDUSTRIAL DO BRASIL"},
        {"643", "Banco Pine S/A"},
        {"653", "Banco Indusval S. A. - Voiter"},
        {"707", "DAYCOVAL"},
        {"745", "CITIBANK"},
        {"748", "SICREDI"},
        {"756", "SICOOB"},
    };
    for (const auto& [codigo, nome] : nomes) {
        TBolBanco banco;
        banco.setCodigo(QString::fromLatin1(codigo));
        EXPECT_EQ(banco.Nome(), QString::fromUtf8(nome)) << codigo;
    }
}

} // namespace
