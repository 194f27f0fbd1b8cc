#include "BolCobranca.h"
#include "bol_registro_bancos.h"
#include "bol_rotinas.h"
#include "slip_clock.h"
#include "mensagens_erro.h"
#include "slip_error.h"
#include "../support/qt_printers.h"

#include <gtest/gtest.h>
#include <limits>

using namespace slip;

namespace {

QDateTime dia(int ano, int mes, int d)
{
    return QDateTime(QDate(ano, mes, d), QTime(0, 0));
}


TEST(Rotinas, DigitosVerificadores)
{
    EXPECT_EQ(Modulo11(u"237", 9, false), u"2");
    EXPECT_EQ(Modulo11(u"748", 9, false), u"0"); // remainder 1
    EXPECT_EQ(Modulo11(u"748", 9, true), u"1");
    EXPECT_EQ(Modulo11(u"0", 9, true), u"0");
    EXPECT_EQ(Modulo11Peso9(u"001"), u"9");
    // Weights restart after the base: 2..7 over seven digits gives 2,3,4,5,6,7,2.
    EXPECT_EQ(Modulo11(u"1000000", 7, true), u"2");
    EXPECT_EQ(Modulo10(u"1239"), u"3");
    EXPECT_EQ(Modulo10(u"0"), u"0");
    EXPECT_EQ(Modulo11Alternativo(u"0", 9, false), u"1");   // remainder 0
    EXPECT_EQ(Modulo11Alternativo(u"748", 9, false), u"0"); // remainder 1
    EXPECT_EQ(Modulo11Alternativo(u"237", 9, false), u"2");
    EXPECT_EQ(Modulo11Alternativo(u"748", 9, true), u"1");
    // 1*1 + 2*9 + 3*7 = 40 and 9*9 = 81.
    EXPECT_EQ(SomaPesos1973(u"0123"), u"0");
    EXPECT_EQ(SomaPesos1973(u"009"), u"1");
}

TEST(Rotinas, CaractereQueNaoEDigitoFalhaNaConversao)
{
    EXPECT_EQ(mensagemDeConversao([] { Modulo11(u"12A4", 9, false); }), u"'A' não é um valor inteiro válido");
    EXPECT_EQ(mensagemDeConversao([] { Modulo10(u"1 2"); }), u"' ' não é um valor inteiro válido");
    EXPECT_EQ(mensagemDeConversao([] { SomaPesos1973(u"-1"); }), u"'-' não é um valor inteiro válido");
}

TEST(Rotinas, FatorVencimentoEReinicio)
{
    struct Caso
    {
        QDateTime data;
        const char16_t* fator;
    };
    const Caso casos[] = {
        {dia(1997, 10, 7), u"0"},      {dia(2000, 7, 3), u"1000"},
        {dia(2025, 2, 21), u"9999"},   {dia(2025, 2, 22), u"1000"},
        {dia(2025, 2, 23), u"1001"},   {QDateTime(QDate(2025, 2, 21), QTime(23, 59, 59)), u"9999"},
        {dia(1997, 10, 6), u"-1"},     {dia(2049, 10, 13), u"9999"},
        {dia(2049, 10, 14), u"10000"},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(FatorVencimento(caso.data), caso.fator) << caso.data.toString().toStdString();
}

TEST(Rotinas, PreencherCampo)
{
    EXPECT_EQ(PreencherCampo(u"São João", 10, true, u'0'), u"SAO JOAO00");
    EXPECT_EQ(PreencherCampo(u"12", 5, false, u'0'), u"00012");
    EXPECT_EQ(PreencherCampo(u"12", 5, false, u'#'), u"   12");
    EXPECT_EQ(PreencherCampo(u"ab", 4, true, u'x'), u"ABXX");
    EXPECT_EQ(PreencherCampo(u"  1234  ", 3, false, u'0'), u"234");
    EXPECT_EQ(PreencherCampo(u"1234", 3, true, u'0'), u"123");
    EXPECT_EQ(PreencherCampo(u"", 3, false, u'0'), u"000");
    EXPECT_EQ(PreencherCampo(u"ação?Å×ñü", 9, true, u' '), u"ACAO   NU");
    EXPECT_EQ(PreencherCampo(u"a-b/c.d", 7, true, u' '), u"A-B/C.D");
}

TEST(Rotinas, MascaraEZerosAEsquerda)
{
    EXPECT_EQ(AplicarMascara(u"000.000.000-00", u"12345678901"), u"123.456.789-01");
    EXPECT_EQ(AplicarMascara(u"00.000.000/0000-00", u"12345678000190"), u"12.345.678/0001-90");
    EXPECT_EQ(AplicarMascara(u"00000-000", u"1234"), u"1234 -   ");
    EXPECT_EQ(RemoverZerosEsquerda(u"000120"), u"120");
    EXPECT_EQ(RemoverZerosEsquerda(u"0000"), u"");
    EXPECT_EQ(RemoverZerosEsquerda(u"-0012"), u"-0012");
    EXPECT_EQ(RemoverZerosEsquerda(u"ABC"), u"");
    EXPECT_EQ(RemoverZerosEsquerda(u"A0B7"), u"7");
}

TEST(Modelo, CodigoDoBanco)
{
    struct Caso
    {
        const char16_t* escrito;
        const char16_t* guardado;
        const char16_t* digito;
    };
    const Caso casos[] = {
        {u"41", u"041", u"8"}, {u"1", u"001", u"9"}, {u"0341", u"341", u"7"},
        {u"0", u"", u""},      {u"000", u"", u""},   {u"", u"", u""},
    };
    for (const Caso& caso : casos) {
        TBolBanco banco;
        banco.setCodigo(QString::fromUtf16(caso.escrito));
        EXPECT_EQ(banco.Codigo(), caso.guardado);
        EXPECT_EQ(banco.Digito(), caso.digito);
    }
    TBolBanco semBanco;
    EXPECT_EQ(mensagemDe([&] { semBanco.Nome(); }), u"O banco 000 não está disponível");
    // Cutting 1341 to 341 would print another bank's slip.
    TBolBanco banco;
    banco.setCodigo(QStringLiteral("237"));
    EXPECT_EQ(mensagemDe([&] { banco.setCodigo(QStringLiteral("1341")); }), u"Banco: '1341' tem mais de 3 caracteres");
    EXPECT_EQ(banco.Codigo(), u"237");
}

TEST(Modelo, ValoresAoCriar)
{
    QObject dono;
    auto* titulo = new TBolTitulo(&dono);
    EXPECT_EQ(titulo->parent(), &dono);
    EXPECT_EQ(titulo->LocalPagamento, u"PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(titulo->TipoOcorrencia, TTipoOcorrencia::toRemessaRegistrar);
    EXPECT_EQ(titulo->AceiteDocumento, TAceiteDocumento::adNao);
    EXPECT_EQ(titulo->EspecieDocumento, TEspecieDocumento::edRecibo);
    EXPECT_EQ(titulo->EmissaoBoleto, TEmissaoBoleto::ebClienteEmite);
    EXPECT_EQ(titulo->TipoIdentificadorBoleto, 4);
    EXPECT_EQ(titulo->CobrancaRegistrada, 1);
    EXPECT_TRUE(titulo->DataVencimento.isNull());
    EXPECT_EQ(titulo->ValorDocumento, Currency());
    EXPECT_EQ(int(TTipoOcorrencia::toRetornoOutrasOcorrencias), 70);
    EXPECT_EQ(int(TEspecieDocumento::edWarrant), 30);
}

TEST(Modelo, AssignPreservaOQueEDoDestino)
{
    TBolTitulo origem;
    origem.NossoNumero = QStringLiteral("123");
    origem.DataVencimento = dia(2025, 5, 1);
    origem.ValorDocumento = Currency::fromCents(990);
    origem.Instrucoes = {QStringLiteral("linha 1")};
    origem.DataJuliana = QStringLiteral("0001");
    origem.ChaveASBACE = QStringLiteral("origem");
    origem.Cedente.CodigoCedente = QStringLiteral("55");
    origem.Cedente.IdentificacaoEmpresa = QStringLiteral("origem");
    origem.Cedente.ContaBancaria.Banco.setCodigo(QStringLiteral("341"));
    origem.Cedente.ContaBancaria.NumeroConta = QStringLiteral("12345");
    origem.Cedente.ContaBancaria.CIP = QStringLiteral("origem");
    origem.Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
    origem.Sacado.Endereco.setEstado(QStringLiteral("SPX"));
    origem.GeraObsevacaoPadraoVariaveis = 1;

    TBolTitulo destino;
    destino.DataJuliana = QStringLiteral("9999");
    destino.ChaveASBACE = QStringLiteral("destino");
    destino.Cedente.IdentificacaoEmpresa = QStringLiteral("destino");
    destino.Cedente.ContaBancaria.CIP = QStringLiteral("destino");
    destino.Assign(origem);

    EXPECT_EQ(destino.NossoNumero, u"123");
    EXPECT_EQ(destino.DataVencimento, origem.DataVencimento);
    EXPECT_EQ(destino.ValorDocumento, Currency::fromCents(990));
    EXPECT_EQ(destino.Instrucoes, origem.Instrucoes);
    EXPECT_EQ(destino.Cedente.CodigoCedente, u"55");
    EXPECT_EQ(destino.Cedente.ContaBancaria.Banco.Codigo(), u"341");
    EXPECT_EQ(destino.Cedente.ContaBancaria.NumeroConta, u"12345");
    EXPECT_EQ(destino.Sacado.Endereco.Estado(), u"SP");
    EXPECT_EQ(destino.GeraObsevacaoPadraoVariaveis, 1);

    EXPECT_EQ(destino.DataJuliana, u"9999");
    EXPECT_EQ(destino.ChaveASBACE, u"destino");
    EXPECT_EQ(destino.Cedente.IdentificacaoEmpresa, u"destino");
    EXPECT_EQ(destino.Cedente.ContaBancaria.CIP, u"destino");
    EXPECT_EQ(destino.Cedente.ContaBancaria.ImprimirDigitoBoleto, 0);
}

TEST(Modelo, ModuloHsbcSomaExata)
{
    EXPECT_EQ(TBolTitulo::ModuloHsbc(QStringLiteral("1234567890123"), QStringLiteral("250310"),
                                     QStringLiteral("7654321")),
              u"1234575794754");
    EXPECT_EQ(TBolTitulo::ModuloHsbc(QStringLiteral("0,1"), QStringLiteral("0,2"), QStringLiteral(" 0,70 ")),
              u"1");
    EXPECT_EQ(TBolTitulo::ModuloHsbc(QStringLiteral("-5"), QStringLiteral("2,25"), QStringLiteral("0")),
              u"-2,75");
    EXPECT_EQ(mensagemDeConversao([] {
                  TBolTitulo::ModuloHsbc(QStringLiteral("12x"), QStringLiteral("1"), QStringLiteral("1"));
              }),
              u"'12x' não é um valor de ponto flutuante válido");
}

class CodigoDeBarras : public ::testing::Test
{
protected:
    CodigoDeBarras()
    {
        titulo.Cedente.ContaBancaria.Banco.setCodigo(QStringLiteral("341"));
        titulo.Cedente.ContaBancaria.CodigoAgencia = QStringLiteral("0057");
        titulo.Cedente.ContaBancaria.NumeroConta = QStringLiteral("12345");
        titulo.Cedente.CodigoCedente = QStringLiteral("12345");
        titulo.Carteira = QStringLiteral("109");
        titulo.NossoNumero = QStringLiteral("12345678");
        titulo.DataVencimento = dia(2025, 3, 10);
        titulo.ValorDocumento = Currency::fromCents(12345);
    }

    QString fatorEValor() { return titulo.CodigoBarra().Codigo.mid(5, 14); }

    TBolTitulo titulo;
};

TEST_F(CodigoDeBarras, FatorEValor)
{
    EXPECT_EQ(fatorEValor(), u"10160000012345");
    titulo.DataVencimento = dia(2025, 2, 21);
    EXPECT_EQ(fatorEValor(), u"99990000012345");
    titulo.DataVencimento = QDateTime(QDate(2025, 2, 22), QTime(18, 30));
    EXPECT_EQ(fatorEValor(), u"10000000012345");
    titulo.DataVencimento = dia(2049, 10, 13);
    titulo.ValorDocumento = Currency::fromCents(9'999'999'999);
    EXPECT_EQ(fatorEValor(), u"99999999999999");
    // The fourth decimal place rounds to the nearest cent, halves away from zero.
    titulo.ValorDocumento = Currency::fromUnits(1'234'550);
    EXPECT_EQ(fatorEValor().mid(4), u"0000012346");
    titulo.ValorDocumento = Currency::fromUnits(1'234'549);
    EXPECT_EQ(fatorEValor().mid(4), u"0000012345");
}

TEST_F(CodigoDeBarras, ExemploDaLinhaDigitavel)
{
    const TBolCobCodBar codigo(QStringLiteral("00197100000000123451234567890123456789012345"));
    EXPECT_EQ(codigo.LinhaDigitavel(), u"00191.23454 67890.123457 67890.123457 7 10000000012345");
    EXPECT_EQ(codigo.LinhaDigitavel().size(), 54);
    // Nothing is validated: a short code gives short groups.
    EXPECT_EQ(TBolCobCodBar(QStringLiteral("0019")).LinhaDigitavel(), u"00190. 0. 0.  ");
}

TEST_F(CodigoDeBarras, VencimentoOuValorQueNaoCabemSaoRecusados)
{
    titulo.DataVencimento = dia(2049, 10, 14);
    EXPECT_EQ(mensagemDe([&] { titulo.CodigoBarra(); }),
              u"O vencimento 14/10/2049 está além do último fator de vencimento do código de barras");
    titulo.DataVencimento = dia(2025, 3, 10);
    titulo.ValorDocumento = Currency::fromCents(10'000'000'000);
    EXPECT_EQ(mensagemDe([&] { titulo.CodigoBarra(); }),
              u"O valor 100000000,00 não cabe no código de barras");
}

// Factor 0000 marks a slip without due date; a date set to give it, or one before it, or none at all
// is refused naming the field.
TEST_F(CodigoDeBarras, VencimentoSemFatorValidoERecusado)
{
    const std::pair<QDateTime, const char16_t*> casos[] = {
        {dia(1997, 10, 7), u"Vencimento: 07/10/1997 daria o fator 0000, reservado aos boletos sem vencimento"},
        {dia(1997, 10, 6), u"Vencimento: 06/10/1997 é anterior a 07/10/1997, a data base do fator de vencimento"},
        {QDateTime(), u"Vencimento: data não informada"},
    };
    for (const auto& [data, mensagem] : casos) {
        titulo.DataVencimento = data;
        EXPECT_EQ(mensagemDe([&] { titulo.CodigoBarra(); }), QString::fromUtf16(mensagem));
    }
    titulo.DataVencimento = dia(1997, 10, 8);
    EXPECT_EQ(fatorEValor().left(4), u"0001");
}

TEST_F(CodigoDeBarras, VencimentoInvalidoMasInformadoERecusado)
{
    // An impossible day, and a time of day with no date; bank 409 also prints the date in its field.
    const QDateTime invalidas[] = {QDateTime(QDate(2025, 2, 30), QTime(0, 0)), QDateTime(QDate(), QTime(10, 0))};
    for (const char* banco : {"341", "409"}) {
        titulo.Cedente.ContaBancaria.Banco.setCodigo(QString::fromLatin1(banco));
        for (const QDateTime& data : invalidas) {
            titulo.DataVencimento = data;
            EXPECT_EQ(mensagemDe([&] { titulo.CodigoBarra(); }), u"Vencimento: data inválida") << banco;
        }
    }
    titulo.Cedente.ContaBancaria.DigitoAgencia = QStringLiteral("5");
    EXPECT_EQ(mensagemDe([&] {
                  BankRegistry::findByCode(QStringLiteral("409"))->GetCampoLivreCodigoBarra(titulo);
              }),
              u"Data inválida");
}

TEST_F(CodigoDeBarras, ValorNegativoERecusadoAntesDoArredondamento)
{
    struct Caso
    {
        qint64 unidades;
        const char16_t* mensagem;
    };
    const Caso casos[] = {
        {-1, u"Valor do Documento: valor negativo (-0,0001) não é aceito"},
        {-49, u"Valor do Documento: valor negativo (-0,0049) não é aceito"},
        {-10000, u"Valor do Documento: valor negativo (-1,00) não é aceito"},
        {std::numeric_limits<qint64>::min(),
         u"Valor do Documento: valor negativo (-922337203685477,5808) não é aceito"},
    };
    for (const Caso& caso : casos) {
        titulo.ValorDocumento = Currency::fromUnits(caso.unidades);
        EXPECT_EQ(mensagemDe([&] { titulo.CodigoBarra(); }), QString::fromUtf16(caso.mensagem));
    }
    // Below one cent there is no slip to pay, whatever rounding would make of it.
    const std::pair<qint64, const char16_t*> abaixoDeUmCentavo[] = {
        {0, u"Valor do Documento: 0,00 é menor que um centavo"},
        {10, u"Valor do Documento: 0,001 é menor que um centavo"},
        {99, u"Valor do Documento: 0,0099 é menor que um centavo"},
    };
    for (const auto& [unidades, mensagem] : abaixoDeUmCentavo) {
        titulo.ValorDocumento = Currency::fromUnits(unidades);
        EXPECT_EQ(mensagemDe([&] { titulo.CodigoBarra(); }), QString::fromUtf16(mensagem));
    }
    titulo.ValorDocumento = Currency::fromUnits(100);
    EXPECT_EQ(fatorEValor().mid(4), u"0000000001");
}

TEST_F(CodigoDeBarras, ValorExtremoDaUmaMensagemLegivel)
{
    titulo.ValorDocumento = Currency::fromUnits(std::numeric_limits<qint64>::max());
    EXPECT_EQ(mensagemDe([&] { titulo.CodigoBarra(); }),
              u"O valor 922337203685477,58 não cabe no código de barras");
    EXPECT_EQ(Currency::fromUnits(std::numeric_limits<qint64>::max()).roundedCents(), 92233720368547758);
    EXPECT_EQ(Currency::fromUnits(std::numeric_limits<qint64>::min()).roundedCents(), -92233720368547758);
    EXPECT_EQ(Currency::fromUnits(-50).roundedCents(), -1);
    EXPECT_EQ(Currency::fromUnits(-49).roundedCents(), 0);
}

TEST_F(CodigoDeBarras, NossoNumeroInvalido)
{
    titulo.NossoNumero = QStringLiteral("1234A678");
    EXPECT_EQ(mensagemDeConversao([&] { titulo.CalcularDigitoNossoNumero(); }),
              u"Nosso Número: 'A' não é um valor inteiro válido");
    EXPECT_EQ(mensagemDeConversao([&] { titulo.CodigoBarra(); }),
              u"Nosso Número: '1234A678' não é um valor inteiro válido");
}

QString nomeFixo()
{
    return QStringLiteral("Banco de teste");
}

QString campoLivreFixo(const TBolTitulo&)
{
    return QStringLiteral("1234567890123456789012345");
}

QString campoLivreCurto(const TBolTitulo&)
{
    return QStringLiteral("123456789012345678901234");
}

QString campoLivreComLetra(const TBolTitulo&)
{
    return QStringLiteral("12345678901234567890123X5");
}

class Registro : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Rules that publish only some operations, under codes no real bank uses.
        BankRegistry::registerClass({QStringLiteral("TBolBanco990"), &nomeFixo});
        BankRegistry::registerClass({QStringLiteral("TBolBanco991")});
        BankRegistry::registerClass(
            {QStringLiteral("TBolBanco992"), nullptr, nullptr, &campoLivreFixo, nullptr});
        BankRegistry::registerClass(
            {QStringLiteral("TBolBanco993"), nullptr, nullptr, &campoLivreCurto, nullptr});
        BankRegistry::registerClass(
            {QStringLiteral("TBolBanco994"), nullptr, nullptr, &campoLivreComLetra, nullptr});
    }

    static QString erroDoDigito(const QString& codigo)
    {
        TBolTitulo titulo;
        titulo.Cedente.ContaBancaria.Banco.setCodigo(codigo);
        return mensagemDe([&] { titulo.CalcularDigitoNossoNumero(); });
    }

    static QString erroDoCodigoDeBarras(const QString& codigo)
    {
        TBolTitulo titulo;
        titulo.Cedente.ContaBancaria.Banco.setCodigo(codigo);
        titulo.NossoNumero = QStringLiteral("1");
        titulo.ValorDocumento = Currency::fromCents(100);
        titulo.DataVencimento = dia(2025, 3, 10);
        titulo.ChaveASBACE = QStringLiteral("intacta");
        const QString mensagem = mensagemDe([&] { titulo.CodigoBarra(); });
        EXPECT_EQ(titulo.ChaveASBACE, u"intacta");
        return mensagem;
    }
};

TEST_F(Registro, BancoSemRegras)
{
    EXPECT_EQ(erroDoDigito(QStringLiteral("998")), u"Os boletos para o banco 998 não estão disponíveis");
    EXPECT_EQ(erroDoCodigoDeBarras(QStringLiteral("98")),
              u"Os boletos para o banco 098 não estão disponíveis");
    EXPECT_EQ(erroDoDigito(QStringLiteral("229")), u"Os boletos para o banco 237 não estão disponíveis");
    EXPECT_EQ(erroDoCodigoDeBarras(QStringLiteral("229")),
              u"Os boletos para o banco 237 não estão disponíveis");
    EXPECT_EQ(erroDoDigito(QString()), u"Os boletos para o banco 000 não estão disponíveis");
    TBolBanco banco;
    banco.setCodigo(QStringLiteral("229"));
    EXPECT_EQ(mensagemDe([&] { banco.Nome(); }), u"O banco 229 não está disponível");
    EXPECT_EQ(BankRegistry::findByCode(QStringLiteral("229")), nullptr);
}

TEST_F(Registro, RegrasSemAOperacaoPedida)
{
    EXPECT_EQ(erroDoDigito(QStringLiteral("990")),
              u"O cálculo do dígito do nosso número para o banco 990 não está disponível");
    EXPECT_EQ(erroDoCodigoDeBarras(QStringLiteral("990")),
              u"A geração de código de barras para títulos do banco 990 não está disponível");
    TBolBanco banco;
    banco.setCodigo(QStringLiteral("991"));
    EXPECT_EQ(mensagemDe([&] { banco.Nome(); }), u"O nome do banco 991 não está disponível");
    banco.setCodigo(QStringLiteral("990"));
    EXPECT_EQ(banco.Nome(), u"Banco de teste");
}

TEST_F(Registro, CodigoDeBarrasDeRegrasRegistradasDeFora)
{
    TBolTitulo titulo;
    titulo.Cedente.ContaBancaria.Banco.setCodigo(QStringLiteral("992"));
    titulo.NossoNumero = QStringLiteral("1");
    titulo.DataVencimento = dia(2025, 3, 10);
    titulo.ValorDocumento = Currency::fromCents(100);
    EXPECT_EQ(titulo.CodigoBarra().Codigo, u"99291101600000001001234567890123456789012345");
}

// A free field of another length gave a bar code that scanners read with no error.
TEST_F(Registro, CampoLivreForaDoFormatoERecusado)
{
    EXPECT_EQ(erroDoCodigoDeBarras(QStringLiteral("993")),
              u"O campo livre do código de barras do banco 993 tem 24 caracteres em vez de 25");
    EXPECT_EQ(erroDoCodigoDeBarras(QStringLiteral("994")),
              u"Campo livre do código de barras: 'X' não é um valor inteiro válido");
}

TEST_F(Registro, UmNomeSoSeRegistraUmaVez)
{
    EXPECT_FALSE(BankRegistry::registerClass({QStringLiteral("TBolBanco341"), &nomeFixo}));
    TBolBanco banco;
    banco.setCodigo(QStringLiteral("341"));
    EXPECT_EQ(banco.Nome(), u"Banco Itaú S.A.");
    EXPECT_EQ(BankRegistry::className(QStringLiteral("1")), u"TBolBanco001");
}

} // namespace
