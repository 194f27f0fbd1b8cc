// Every position of one record of each kind, against the layouts' tables, transcribed by hand; and
// every field the return readers take, each at its own place.

#include "cnab_teste.h"

#include <QTemporaryDir>
#include <functional>

using namespace teste;

namespace {

const QString nomeCedente = u"TRANSPORTES ACAO LTDA         "_s;
const QString nomeSacado40 = u"JOSE DA CONCEICAO                       "_s;
const QString enderecoSacado40 = u"RUA DAS FLORES 100 SALA 2               "_s;
const QString cidade15 = u"SAO PAULO      "_s;

class Posicoes : public ::testing::Test
{
protected:
    QStringList gerar(const QString& banco, TLayoutArquivo layout)
    {
        TBolTitulo titulo;
        preencherTitulo(titulo, banco);
        cobranca.LayoutArquivo = layout;
        cobranca.TipoMovimento = TTipoMovimento::tmRemessa;
        cobranca.NumeroArquivo = 42;
        cobranca.DataArquivo = QDateTime(QDate(2025, 3, 7), QTime(14, 30, 15));
        cobranca.Titulos().Add(titulo);
        return remessa.gerar(cobranca);
    }

    TBolCobranca cobranca;
    Remessa remessa;
};

TEST_F(Posicoes, Cnab240Banco104)
{
    const QStringList linhas = gerar(u"104"_s, TLayoutArquivo::laCNAB240);
    ASSERT_EQ(linhas.size(), 6);

    conferirRegistro(linhas[0], 240,
                     {{1, 3, u"104"_s},
                      {4, 7, u"0000"_s},
                      {8, 8, u"0"_s},
                      {9, 17, BRANCOS},
                      {18, 18, u"2"_s},
                      {19, 32, u"12345678000190"_s},
                      {33, 48, u"0000000000123456"_s},
                      {49, 52, BRANCOS},
                      {53, 57, u"01234"_s},
                      {58, 58, u"5"_s},
                      {59, 70, u"000000098761"_s},
                      {71, 71, u"4"_s},
                      {72, 72, u"8"_s},
                      {73, 102, nomeCedente},
                      {103, 132, u"CAIXA ECONOMICA FEDERAL       "_s},
                      {133, 142, BRANCOS},
                      {143, 143, u"1"_s},
                      {144, 151, u"07032025"_s},
                      {152, 157, u"143015"_s},
                      {158, 163, u"000042"_s},
                      {164, 166, u"030"_s},
                      {167, 171, u"00000"_s},
                      {172, 191, BRANCOS},
                      {192, 211, BRANCOS},
                      {212, 240, BRANCOS}});

    conferirRegistro(linhas[1], 240,
                     {{1, 3, u"104"_s},
                      {4, 7, u"0001"_s},
                      {8, 8, u"1"_s},
                      {9, 9, u"R"_s},
                      {10, 11, u"01"_s},
                      {12, 13, u"00"_s},
                      {14, 16, u"020"_s},
                      {17, 17, BRANCOS},
                      {18, 18, u"2"_s},
                      {19, 33, u"012345678000190"_s},
                      {34, 49, u"0000000000123456"_s},
                      {50, 53, BRANCOS},
                      {54, 58, u"01234"_s},
                      {59, 59, u"5"_s},
                      {60, 71, u"000000098761"_s},
                      {72, 72, u"4"_s},
                      {73, 73, u"8"_s},
                      {74, 103, nomeCedente},
                      {104, 183, BRANCOS},
                      {184, 191, u"00000042"_s},
                      {192, 199, u"07032025"_s},
                      {200, 240, BRANCOS}});

    conferirRegistro(linhas[2], 240,
                     {{1, 3, u"104"_s},
                      {4, 7, u"0001"_s},
                      {8, 8, u"3"_s},
                      {9, 13, u"00001"_s},
                      {14, 14, u"P"_s},
                      {15, 15, BRANCOS},
                      {16, 17, u"01"_s},
                      {18, 22, u"01234"_s},
                      {23, 23, u"5"_s},
                      {24, 35, u"000000098761"_s},
                      {36, 36, u"4"_s},
                      {37, 37, u"8"_s},
                      {38, 46, BRANCOS},
                      {47, 57, u"00012345678"_s},
                      {58, 58, u"1"_s},
                      {59, 59, u"1"_s},
                      {60, 60, u"1"_s},
                      {61, 62, u"22"_s},
                      {63, 73, u"0000NF-1234"_s},
                      {74, 77, BRANCOS},
                      {78, 85, u"10032025"_s},
                      {86, 100, u"000000000123456"_s},
                      {101, 105, u"00000"_s},
                      {106, 106, u"0"_s},
                      {107, 108, u"02"_s},
                      {109, 109, u"A"_s},
                      {110, 117, u"01022025"_s},
                      {118, 118, u"1"_s},
                      {119, 126, u"11032025"_s},
                      {127, 141, u"000000000000045"_s},
                      {142, 142, u"1"_s},
                      {143, 150, u"05032025"_s},
                      {151, 165, u"000000000001000"_s},
                      {166, 180, u"000000000000012"_s},
                      {181, 195, u"000000000000550"_s},
                      {196, 220, u"NF-1234                  "_s},
                      {221, 221, u"1"_s},
                      {222, 223, u"05"_s},
                      {224, 224, u"2"_s},
                      {225, 227, u"000"_s},
                      {228, 229, u"09"_s},
                      {230, 239, ZEROS},
                      {240, 240, BRANCOS}});

    conferirRegistro(linhas[3], 240,
                     {{1, 3, u"104"_s},
                      {4, 7, u"0001"_s},
                      {8, 8, u"3"_s},
                      {9, 13, u"00002"_s},
                      {14, 14, u"Q"_s},
                      {15, 15, BRANCOS},
                      {16, 17, u"01"_s},
                      {18, 18, u"1"_s},
                      {19, 33, u"000012345678901"_s},
                      {34, 73, nomeSacado40},
                      {74, 113, enderecoSacado40},
                      {114, 128, u"CENTRO HISTORIC"_s},
                      {129, 136, u"01310100"_s},
                      {137, 151, cidade15},
                      {152, 153, u"SP"_s},
                      {154, 154, u"0"_s},
                      {155, 169, ZEROS},
                      {170, 240, BRANCOS}});

    conferirRegistro(linhas[4], 240,
                     {{1, 3, u"104"_s},
                      {4, 7, u"0001"_s},
                      {8, 8, u"5"_s},
                      {9, 17, BRANCOS},
                      {18, 23, u"000004"_s},
                      {24, 46, ZEROS},
                      {47, 69, BRANCOS},
                      {70, 92, ZEROS},
                      {93, 240, BRANCOS}});

    conferirRegistro(linhas[5], 240,
                     {{1, 3, u"104"_s},
                      {4, 7, u"9999"_s},
                      {8, 8, u"9"_s},
                      {9, 17, BRANCOS},
                      {18, 23, u"000001"_s},
                      {24, 29, u"000006"_s},
                      {30, 240, BRANCOS}});
}

TEST_F(Posicoes, Cnab400Banco104)
{
    const QStringList linhas = gerar(u"104"_s, TLayoutArquivo::laCNAB400);
    ASSERT_EQ(linhas.size(), 3);

    conferirRegistro(linhas[0], 400,
                     {{1, 11, u"01REMESSA01"_s},
                      {12, 26, u"COBRANCA       "_s},
                      {27, 30, u"1234"_s},
                      {31, 41, u"00000098761"_s},
                      {42, 42, u"4"_s},
                      {43, 46, BRANCOS},
                      {47, 76, nomeCedente},
                      {77, 79, u"104"_s},
                      {80, 94, u"C ECON FEDERAL "_s},
                      {95, 100, u"070325"_s},
                      {101, 389, BRANCOS},
                      {390, 394, u"00042"_s},
                      {395, 400, u"000001"_s}});

    conferirRegistro(linhas[1], 400,
                     {{1, 1, u"1"_s},
                      {2, 3, u"02"_s},
                      {4, 17, u"12345678000190"_s},
                      {18, 21, u"1234"_s},
                      {22, 32, u"00000098761"_s},
                      {33, 33, u"4"_s},
                      {34, 35, BRANCOS},
                      {36, 37, u"00"_s},
                      {38, 62, u"NF-1234                  "_s},
                      {63, 72, u"0012345678"_s},
                      {73, 73, u"9"_s},
                      {74, 76, BRANCOS},
                      {77, 106, u"NAO RECEBER APOS 30 DIAS  MULT"_s},
                      {107, 108, u"12"_s},
                      {109, 110, u"01"_s},
                      {111, 120, u"NF-1234   "_s},
                      {121, 126, u"100325"_s},
                      {127, 139, u"0000000123456"_s},
                      {140, 142, u"104"_s},
                      {143, 147, u"00000"_s},
                      {148, 149, u"01"_s},
                      {150, 150, u"A"_s},
                      {151, 156, u"010225"_s},
                      {157, 160, BRANCOS},
                      {161, 218, ZEROS},
                      {219, 220, u"01"_s},
                      {221, 234, u"00012345678901"_s},
                      {235, 274, nomeSacado40},
                      {275, 314, enderecoSacado40},
                      {315, 326, u"CENTRO HISTO"_s},
                      {327, 334, u"01310100"_s},
                      {335, 349, cidade15},
                      {350, 351, u"SP"_s},
                      {352, 367, ZEROS},
                      {368, 389, BRANCOS},
                      {390, 393, u"0000"_s},
                      {394, 394, u"1"_s},
                      {395, 400, u"000002"_s}});

    conferirRegistro(linhas[2], 400, {{1, 1, u"9"_s}, {2, 394, BRANCOS}, {395, 400, u"000003"_s}});
}

TEST_F(Posicoes, Cnab400Bancos341e653)
{
    const QStringList linhas = gerar(u"341"_s, TLayoutArquivo::laCNAB240);
    ASSERT_EQ(linhas.size(), 3) << "the layout setting is not looked at";

    conferirRegistro(linhas[0], 400,
                     {{1, 11, u"01REMESSA01"_s},
                      {12, 26, u"COBRANCA       "_s},
                      {27, 30, u"1234"_s},
                      {31, 32, u"00"_s},
                      {33, 37, u"98761"_s},
                      {38, 38, u"4"_s},
                      {39, 46, BRANCOS},
                      {47, 76, nomeCedente},
                      {77, 79, u"341"_s},
                      {80, 94, u"BANCO ITAU S.A."_s},
                      {95, 100, u"070325"_s},
                      {101, 394, BRANCOS},
                      {395, 400, u"000001"_s}});

    conferirRegistro(linhas[1], 400,
                     {{1, 1, u"1"_s},
                      {2, 3, u"02"_s},
                      {4, 17, u"12345678000190"_s},
                      {18, 21, u"1234"_s},
                      {22, 23, u"00"_s},
                      {24, 28, u"98761"_s},
                      {29, 29, u"4"_s},
                      {30, 33, BRANCOS},
                      {34, 37, ZEROS},
                      {38, 62, u"NF-1234                  "_s},
                      {63, 70, u"12345678"_s},
                      {71, 83, ZEROS},
                      {84, 86, u"012"_s},
                      {87, 107, BRANCOS},
                      {108, 108, u"I"_s},
                      {109, 110, u"01"_s},
                      {111, 120, u"DOC-77    "_s},
                      {121, 126, u"100325"_s},
                      {127, 139, u"0000000123456"_s},
                      {140, 142, u"341"_s},
                      {143, 147, u"00000"_s},
                      {148, 149, u"01"_s},
                      {150, 150, u"A"_s},
                      {151, 156, u"010225"_s},
                      {157, 160, BRANCOS},
                      {161, 173, u"0000000000045"_s},
                      {174, 179, u"050325"_s},
                      {180, 192, u"0000000001000"_s},
                      {193, 205, u"0000000000012"_s},
                      {206, 218, u"0000000000550"_s},
                      {219, 220, u"01"_s},
                      {221, 234, u"00012345678901"_s},
                      {235, 264, u"JOSE DA CONCEICAO             "_s},
                      {265, 274, BRANCOS},
                      {275, 314, enderecoSacado40},
                      {315, 326, u"CENTRO HISTO"_s},
                      {327, 334, u"01310100"_s},
                      {335, 349, cidade15},
                      {350, 351, u"SP"_s},
                      {352, 385, BRANCOS},
                      {386, 393, ZEROS},
                      {394, 394, BRANCOS},
                      {395, 400, u"000002"_s}});

    conferirRegistro(linhas[2], 400, {{1, 1, u"9"_s}, {2, 394, BRANCOS}, {395, 400, u"000003"_s}});
}

// A field the reader takes: the text placed at its positions, and what the slip holds once read.
struct CampoLido
{
    int de;
    int ate;
    QString texto;
    std::function<QString(const TBolTitulo&)> lido;
    QString esperado;
};

QString comoTexto(const Currency& v)
{
    return QString::number(v.roundedCents());
}

QString comoTexto(const QDateTime& d)
{
    return d.isNull() ? u"<sem data>"_s : d.toString(u"dd/MM/yyyy");
}

template <typename Enum> QString comoTexto(Enum e)
{
    return QString::number(int(e));
}

// Places the fields in `registro`, writes the return that `montar` makes of it, reads it and checks
// each field of the one slip read.
void conferirLeitura(Linha registro, const std::vector<CampoLido>& campos,
                     const std::function<QStringList(const QString&)>& montar, int indiceTitulo = 0)
{
    for (const CampoLido& c : campos)
        registro.em(c.de, c.ate, c.texto);
    QTemporaryDir pasta;
    TBolCobranca cobranca;
    cobranca.NomeArquivo = pasta.filePath(u"retorno.ret"_s);
    gravarArquivo(cobranca.NomeArquivo, montar(registro));
    ASSERT_EQ(mensagemDe([&] { cobranca.LerRetorno(); }), u"<nenhum erro>");
    ASSERT_GT(cobranca.Titulos().Count(), indiceTitulo);
    const TBolTitulo& t = cobranca.Titulos().Items(indiceTitulo);
    for (const CampoLido& c : campos)
        EXPECT_EQ(c.lido(t), c.esperado) << "posições " << c.de << "-" << c.ate;
}

// The fields both CNAB 400 readers take at the same places.
std::vector<CampoLido> comuns400()
{
    return {
        {2, 3, u"02"_s, [](const TBolTitulo& t) { return comoTexto(t.Cedente.TipoInscricao); },
         comoTexto(TTipoInscricao::tiPessoaJuridica)},
        {4, 17, u"12345678000190"_s, [](const TBolTitulo& t) { return t.Cedente.NumeroCPFCGC; },
         u"12345678000190"_s},
        {18, 21, u"1234"_s, [](const TBolTitulo& t) { return t.Cedente.ContaBancaria.CodigoAgencia; },
         u"1234"_s},
        {38, 62, u"NF-1234                  "_s, [](const TBolTitulo& t) { return t.SeuNumero; },
         u"NF-1234                  "_s},
        {111, 116, u"120325"_s, [](const TBolTitulo& t) { return comoTexto(t.DataOcorrencia); },
         u"12/03/2025"_s},
        {147, 152, u"100325"_s, [](const TBolTitulo& t) { return comoTexto(t.DataVencimento); },
         u"10/03/2025"_s},
        {153, 165, u"0000000123456"_s, [](const TBolTitulo& t) { return comoTexto(t.ValorDocumento); },
         u"123456"_s},
        {176, 188, u"0000000000250"_s, [](const TBolTitulo& t) { return comoTexto(t.ValorDespesaCobranca); },
         u"250"_s},
        {215, 227, u"0000000000012"_s, [](const TBolTitulo& t) { return comoTexto(t.ValorIOF); }, u"12"_s},
        {228, 240, u"0000000000550"_s, [](const TBolTitulo& t) { return comoTexto(t.ValorAbatimento); },
         u"550"_s},
        {241, 253, u"0000000001000"_s, [](const TBolTitulo& t) { return comoTexto(t.ValorDesconto); },
         u"1000"_s},
        {254, 266, u"0000000122951"_s, [](const TBolTitulo& t) { return comoTexto(t.ValorCobrado); },
         u"122951"_s},
        {267, 279, u"0000000000045"_s, [](const TBolTitulo& t) { return comoTexto(t.ValorMoraJuros); },
         u"45"_s},
        {280, 292, u"  00000000200"_s, [](const TBolTitulo& t) { return comoTexto(t.ValorOutrosCreditos); },
         u"200"_s},
        {325, 354, u"JOSE DA CONCEICAO             "_s, [](const TBolTitulo& t) { return t.Sacado.Nome; },
         u"JOSE DA CONCEICAO             "_s},
    };
}

TEST(PosicoesDoRetorno, Cnab400Banco104)
{
    std::vector<CampoLido> campos = comuns400();
    const std::vector<CampoLido> proprios = {
        {22, 32, u"00000098761"_s, [](const TBolTitulo& t) { return t.Cedente.ContaBancaria.NumeroConta; },
         u"00000098761"_s},
        {33, 33, u"4"_s, [](const TBolTitulo& t) { return t.Cedente.ContaBancaria.DigitoConta; }, u"4"_s},
        {63, 72, u"0012345678"_s, [](const TBolTitulo& t) { return t.NossoNumero; }, u"0012345678"_s},
        {80, 82, u"008"_s, [](const TBolTitulo& t) { return t.MotivoRejeicaoComando; }, u"008"_s},
        {107, 108, u"12"_s, [](const TBolTitulo& t) { return t.Carteira; }, u"12"_s},
        {109, 110, u"21"_s, [](const TBolTitulo& t) { return comoTexto(t.TipoOcorrencia); },
         comoTexto(TTipoOcorrencia::toRetornoLiquidado)},
        {294, 299, u"130325"_s, [](const TBolTitulo& t) { return comoTexto(t.DataCredito); },
         u"13/03/2025"_s},
    };
    campos.insert(campos.end(), proprios.begin(), proprios.end());
    conferirLeitura(Linha(400).em(1, 1, u"1"), campos, [](const QString& detalhe) {
        return retorno400(cabecalho400(u"104"_s, QString(30, u' '), 390, 394, u"00043"_s), {detalhe});
    });
}

TEST(PosicoesDoRetorno, Cnab400Bancos341e653)
{
    std::vector<CampoLido> campos = comuns400();
    const std::vector<CampoLido> proprios = {
        {24, 28, u"98761"_s, [](const TBolTitulo& t) { return t.Cedente.ContaBancaria.NumeroConta; },
         u"98761"_s},
        {29, 29, u"4"_s, [](const TBolTitulo& t) { return t.Cedente.DigitoCodigoCedente; }, u"4"_s},
        {63, 70, u"12345678"_s, [](const TBolTitulo& t) { return t.NossoNumero; }, u"12345678"_s},
        {83, 85, u"109"_s, [](const TBolTitulo& t) { return t.Carteira; }, u"109"_s},
        {109, 110, u"06"_s, [](const TBolTitulo& t) { return comoTexto(t.TipoOcorrencia); },
         comoTexto(TTipoOcorrencia::toRetornoLiquidado)},
        {174, 175, u"13"_s, [](const TBolTitulo& t) { return comoTexto(t.EspecieDocumento); },
         comoTexto(TEspecieDocumento::edNotaDebito)},
        {296, 301, u"130325"_s, [](const TBolTitulo& t) { return comoTexto(t.DataCredito); },
         u"13/03/2025"_s},
        {378, 385, u"03170000"_s, [](const TBolTitulo& t) { return t.MotivoRejeicaoComando; }, u"03170000"_s},
    };
    campos.insert(campos.end(), proprios.begin(), proprios.end());
    for (const char16_t* banco : {u"341", u"653"}) {
        SCOPED_TRACE(QString::fromUtf16(banco).toStdString());
        conferirLeitura(Linha(400).em(1, 1, u"1"), campos, [banco](const QString& detalhe) {
            return retorno400(
                cabecalho400(QString::fromUtf16(banco), QString(30, u' '), 109, 113, u"00043"_s), {detalhe});
        });
    }
}

QStringList retorno240Com(const QStringList& segmentos)
{
    return retorno240(Linha(240).em(1, 8, u"10400000").em(143, 143, u"2"),
                      Linha(240).em(1, 11, u"10400011T01").em(184, 199, u"0000004308032025"), segmentos);
}

TEST(PosicoesDoRetorno, Cnab240Banco104SegmentoT)
{
    const Linha u = Linha(240).em(1, 8, u"10400013").em(14, 14, u"U").zeros(18, 92).zeros(108, 153);
    conferirLeitura(
        Linha(240).em(1, 8, u"10400013").em(14, 14, u"T"),
        {
            {16, 17, u"06"_s, [](const TBolTitulo& t) { return comoTexto(t.TipoOcorrencia); },
             comoTexto(TTipoOcorrencia::toRetornoLiquidado)},
            {47, 57, u"00000001234"_s, [](const TBolTitulo& t) { return t.NossoNumero; }, u"00000001234"_s},
            {59, 69, u"0000NF-1234"_s, [](const TBolTitulo& t) { return t.SeuNumero; }, u"0000NF-1234"_s},
            {74, 81, u"10032025"_s, [](const TBolTitulo& t) { return comoTexto(t.DataVencimento); },
             u"10/03/2025"_s},
            {82, 96, u"000000000123456"_s, [](const TBolTitulo& t) { return comoTexto(t.ValorDocumento); },
             u"123456"_s},
            {133, 133, u"2"_s, [](const TBolTitulo& t) { return comoTexto(t.Sacado.TipoInscricao); },
             comoTexto(TTipoInscricao::tiPessoaJuridica)},
            {134, 148, u"098765432000110"_s, [](const TBolTitulo& t) { return t.Sacado.NumeroCPFCGC; },
             u"098765432000110"_s},
            {149, 188, u"COMERCIAL BETA SA"_s + QString(23, u' '),
             [](const TBolTitulo& t) { return t.Sacado.Nome; }, u"COMERCIAL BETA SA"_s},
            {199, 213, u"000000000000250"_s,
             [](const TBolTitulo& t) { return comoTexto(t.ValorDespesaCobranca); }, u"250"_s},
            {214, 223, u"0304050000"_s, [](const TBolTitulo& t) { return t.MotivoRejeicaoComando; },
             u"0304050000"_s},
        },
        [u](const QString& t) {
            return retorno240Com({t, u});
        });
}

TEST(PosicoesDoRetorno, Cnab240Banco104SegmentoU)
{
    const Linha t =
        Linha(240).em(1, 8, u"10400013").em(14, 17, u"T 06").zeros(47, 57).zeros(74, 96).zeros(199, 213);
    conferirLeitura(Linha(240).em(1, 8, u"10400013").em(14, 14, u"U").zeros(93, 107),
                    {
                        {18, 32, u"000000000000045"_s,
                         [](const TBolTitulo& t) { return comoTexto(t.ValorMoraJuros); }, u"45"_s},
                        {33, 47, u"000000000001000"_s,
                         [](const TBolTitulo& t) { return comoTexto(t.ValorDesconto); }, u"1000"_s},
                        {48, 62, u"000000000000550"_s,
                         [](const TBolTitulo& t) { return comoTexto(t.ValorAbatimento); }, u"550"_s},
                        {63, 77, u"000000000000012"_s,
                         [](const TBolTitulo& t) { return comoTexto(t.ValorIOF); }, u"12"_s},
                        {78, 92, u"000000000122951"_s,
                         [](const TBolTitulo& t) { return comoTexto(t.ValorCobrado); }, u"122951"_s},
                        {108, 122, u"    00000000100"_s,
                         [](const TBolTitulo& t) { return comoTexto(t.ValorOutrasDespesas); }, u"100"_s},
                        {123, 137, u"000000000000200"_s,
                         [](const TBolTitulo& t) { return comoTexto(t.ValorOutrosCreditos); }, u"200"_s},
                        {138, 145, u"12032025"_s,
                         [](const TBolTitulo& t) { return comoTexto(t.DataOcorrencia); }, u"12/03/2025"_s},
                        {146, 153, u"13032025"_s,
                         [](const TBolTitulo& t) { return comoTexto(t.DataCredito); }, u"13/03/2025"_s},
                    },
                    [t](const QString& u) {
                        return retorno240Com({t, u});
                    });
}

} // namespace
