// Remittance writers: the values that change a record, and the slips they refuse.

#include "cnab_teste.h"

#include <QFileInfo>
#include <functional>

using namespace teste;

namespace {

class Remessas : public ::testing::Test
{
protected:
    TBolTitulo& novo(const QString& banco)
    {
        TBolTitulo t;
        preencherTitulo(t, banco);
        return cobranca.Titulos().Items(cobranca.Titulos().Add(t));
    }

    QStringList gerar(TLayoutArquivo layout = TLayoutArquivo::laCNAB240)
    {
        cobranca.LayoutArquivo = layout;
        return pasta.gerar(cobranca);
    }

    QString erro(TLayoutArquivo layout = TLayoutArquivo::laCNAB240)
    {
        cobranca.LayoutArquivo = layout;
        cobranca.NomeArquivo = pasta.caminho(u"falha.rem"_s);
        const QString mensagem = mensagemDe([&] { cobranca.GerarRemessa(); });
        EXPECT_FALSE(QFileInfo::exists(cobranca.NomeArquivo)) << "a failed remittance writes no file";
        return mensagem;
    }

    TBolCobranca cobranca;
    Remessa pasta;
};

TEST_F(Remessas, Cnab240JurosDescontoProtestoEBaixa)
{
    struct Caso
    {
        const char* nome;
        Currency juros;
        QDateTime dataJuros;
        QDateTime protesto;
        QDateTime baixa;
        const char16_t* de118a141;
        const char16_t* de221a227;
    };
    const Caso casos[] = {
        {"sem_juros", Currency(), dia(2025, 3, 11), QDateTime(), QDateTime(), u"400000000000000000000000",
         u"3002000"},
        {"juros_sem_data", reais(45), QDateTime(), dia(2025, 3, 10), dia(2025, 3, 9),
         u"100000000000000000000045", u"3002000"},
        {"protesto_em_5_dias_baixa_em_120", reais(45), dia(2025, 3, 11), dia(2025, 3, 15), dia(2025, 7, 8),
         u"111032025000000000000045", u"1051120"},
        {"protesto_em_99_dias", Currency(), QDateTime(), dia(2025, 6, 17), QDateTime(),
         u"400000000000000000000000", u"1992000"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        cobranca.Titulos().Clear();
        TBolTitulo& t = novo(u"104"_s);
        t.ValorMoraJuros = c.juros;
        t.DataMoraJuros = c.dataJuros;
        t.DataProtesto = c.protesto;
        t.DataBaixa = c.baixa;
        const QString p = gerar()[2];
        EXPECT_EQ(p.mid(117, 24), QString::fromUtf16(c.de118a141));
        EXPECT_EQ(p.mid(220, 7), QString::fromUtf16(c.de221a227));
    }
}

TEST_F(Remessas, Cnab240NumeracaoEMovimentoDeTeste)
{
    novo(u"104"_s);
    novo(u"104"_s).TipoOcorrencia = TTipoOcorrencia::toRemessaAlterarNomeEnderecoSacado;
    cobranca.TipoMovimento = TTipoMovimento::tmRemessaTeste;
    const QStringList linhas = gerar();
    ASSERT_EQ(linhas.size(), 8);
    EXPECT_EQ(linhas[0].mid(191, 20), u"REMESSA-TESTE       ");
    EXPECT_EQ(cobranca.TipoMovimento, TTipoMovimento::tmRemessaTeste);
    const char16_t* numeros[] = {u"00001P", u"00002Q", u"00003P", u"00004Q"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(linhas[2 + i].mid(8, 6), QString::fromUtf16(numeros[i]));
    EXPECT_EQ(linhas[4].mid(15, 2), u"31");
    EXPECT_EQ(linhas[5].mid(15, 2), u"31");
    EXPECT_EQ(linhas[6].mid(17, 6), u"000006");
    EXPECT_EQ(linhas[7].mid(23, 6), u"000008");

    // A return movement left on the collection becomes a plain remittance.
    cobranca.TipoMovimento = TTipoMovimento::tmRetornoTeste;
    EXPECT_EQ(gerar()[0].mid(191, 20), QString(20, u' '));
    EXPECT_EQ(cobranca.TipoMovimento, TTipoMovimento::tmRemessa);
}

TEST_F(Remessas, Cnab240CodigosDoTitulo)
{
    TBolTitulo& t = novo(u"104"_s);
    struct Caso
    {
        TEmissaoBoleto emissao;
        TEspecieDocumento especie;
        TAceiteDocumento aceite;
        TTipoOcorrencia ocorrencia;
        TTipoInscricao inscricao;
        const char16_t* movimento;
        const char16_t* de61a62;
        const char16_t* de107a109;
        const char16_t* inscricaoSacado;
    };
    const Caso casos[] = {
        {TEmissaoBoleto::ebBancoEmite, TEspecieDocumento::edCheque, TAceiteDocumento::adNao,
         TTipoOcorrencia::toRemessaBaixar, TTipoInscricao::tiPessoaJuridica, u"02", u"11", u"01N", u"2"},
        {TEmissaoBoleto::ebBancoReemite, TEspecieDocumento::edParcelaConsorcio, TAceiteDocumento::adSim,
         TTipoOcorrencia::toRemessaCancelarInstrucaoProtesto, TTipoInscricao::tiOutro, u"10", u"41", u"22A",
         u"9"},
        {TEmissaoBoleto::ebBancoNaoReemite, TEspecieDocumento::edWarrant, TAceiteDocumento::adNao,
         TTipoOcorrencia::toRemessaConcederDesconto, TTipoInscricao::tiPessoaFisica, u"07", u"52", u"99N",
         u"1"},
    };
    for (const Caso& c : casos) {
        t.EmissaoBoleto = c.emissao;
        t.EspecieDocumento = c.especie;
        t.AceiteDocumento = c.aceite;
        t.TipoOcorrencia = c.ocorrencia;
        t.Sacado.TipoInscricao = c.inscricao;
        const QStringList l = gerar();
        EXPECT_EQ(l[2].mid(15, 2), QString::fromUtf16(c.movimento));
        EXPECT_EQ(l[3].mid(15, 2), QString::fromUtf16(c.movimento));
        EXPECT_EQ(l[2].mid(60, 2), QString::fromUtf16(c.de61a62));
        EXPECT_EQ(l[2].mid(106, 3), QString::fromUtf16(c.de107a109));
        EXPECT_EQ(l[3].mid(17, 1), QString::fromUtf16(c.inscricaoSacado));
    }
}

// The occurrence, species and acceptance the slip asks for; the amounts of interest, discount, IOF
// and rebate the layout leaves at zero.
TEST_F(Remessas, Cnab400Banco104CodigosDoTitulo)
{
    TBolTitulo& t = novo(u"104"_s);
    t.Instrucoes = {u"linha um"_s, u"linha dois"_s};
    struct Caso
    {
        TTipoOcorrencia ocorrencia;
        TEspecieDocumento especie;
        TAceiteDocumento aceite;
        const char16_t* de109a110;
        const char16_t* de148a150;
    };
    const Caso casos[] = {
        {TTipoOcorrencia::toRemessaBaixar, TEspecieDocumento::edDuplicataMercantialIndicacao,
         TAceiteDocumento::adSim, u"02", u"01A"},
        {TTipoOcorrencia::toRemessaProtestar, TEspecieDocumento::edNotaPromissoriaRural,
         TAceiteDocumento::adNao, u"12", u"02N"},
        {TTipoOcorrencia::toRemessaCancelarInstrucaoProtesto, TEspecieDocumento::edDuplicataServico,
         TAceiteDocumento::adSim, u"11", u"03A"},
        {TTipoOcorrencia::toRemessaAlterarNumeroControle, TEspecieDocumento::edNotaSeguro,
         TAceiteDocumento::adNao, u"06", u"05N"},
        {TTipoOcorrencia::toRemessaAlterarNomeEnderecoSacado, TEspecieDocumento::edLetraCambio,
         TAceiteDocumento::adNao, u"09", u"06N"},
        {TTipoOcorrencia::toRemessaRegistrar, TEspecieDocumento::edCheque, TAceiteDocumento::adNao, u"01",
         u"09N"},
    };
    for (const Caso& c : casos) {
        t.TipoOcorrencia = c.ocorrencia;
        t.EspecieDocumento = c.especie;
        t.AceiteDocumento = c.aceite;
        const QString d = gerar(TLayoutArquivo::laCNAB400)[1];
        EXPECT_EQ(d.mid(108, 2), QString::fromUtf16(c.de109a110));
        EXPECT_EQ(d.mid(147, 3), QString::fromUtf16(c.de148a150));
        EXPECT_EQ(d.mid(76, 30), u"LINHA UM  LINHA DOIS          ");
        EXPECT_EQ(d.mid(160, 58), QString(58, u'0'));
    }
}

// CPF, CNPJ and CEP go as digits into their numeric fields, however they were typed; what is not a
// number, or does not fit, is refused naming the field and the slip.
TEST_F(Remessas, InscricoesECepSoComDigitos)
{
    TBolTitulo& t = novo(u"341"_s);
    t.Cedente.NumeroCPFCGC = u"12.345.678/0001-90"_s;
    t.Sacado.NumeroCPFCGC = u"192.034.088-27"_s;
    t.Sacado.Endereco.setCEP(u"80.420-000"_s);
    EXPECT_EQ(t.Sacado.Endereco.CEP(), u"80420000");
    t.Sacado.Endereco.setCEP(u"80.420-00"_s);
    EXPECT_EQ(t.Sacado.Endereco.CEP(), u"8042000") << "every digit kept";
    t.Sacado.Endereco.setCEP(u"80420-000"_s);
    QStringList linhas = gerar();
    EXPECT_EQ(linhas[1].mid(3, 14), u"12345678000190");
    EXPECT_EQ(linhas[1].mid(220, 14), u"00019203408827");
    EXPECT_EQ(linhas[1].mid(326, 8), u"80420000");

    cobranca.Titulos().Items(0).Cedente.ContaBancaria.Banco.setCodigo(u"104"_s);
    linhas = gerar();
    EXPECT_EQ(linhas[0].mid(18, 14), u"12345678000190");
    EXPECT_EQ(linhas[1].mid(18, 15), u"012345678000190");
    EXPECT_EQ(linhas[3].mid(18, 15), u"000019203408827");
    EXPECT_EQ(linhas[3].mid(128, 8), u"80420000");
}

TEST_F(Remessas, NumerosQueNaoCabemSaoRecusados)
{
    TBolTitulo& t = novo(u"104"_s);
    t.SeuNumero = u"S-1"_s;
    struct Caso
    {
        const char* nome;
        const char* banco;
        TLayoutArquivo layout;
        std::function<void()> preparar;
        const char16_t* mensagem;
    };
    const Caso casos[] = {
        {"nosso_numero_240", "104", TLayoutArquivo::laCNAB240,
         [&] { t.NossoNumero = u"14000000000000123"_s; },
         u"Nosso Número: '14000000000000123' tem mais de 11 dígitos - Nosso número: 14000000000000123 / Seu "
         u"número: S-1"},
        {"nosso_numero_400", "104", TLayoutArquivo::laCNAB400, [&] { t.NossoNumero = u"12345678901"_s; },
         u"Nosso Número: '12345678901' tem mais de 10 dígitos - Nosso número: 12345678901 / Seu número: S-1"},
        {"nosso_numero_341", "341", TLayoutArquivo::laCNAB400, [&] { t.NossoNumero = u"123456789"_s; },
         u"Nosso Número: '123456789' tem mais de 8 dígitos - Nosso número: 123456789 / Seu número: S-1"},
        {"cpf_com_letra", "341", TLayoutArquivo::laCNAB400, [&] { t.Sacado.NumeroCPFCGC = u"123A"_s; },
         u"CPF/CNPJ do pagador: 'A' não é um valor inteiro válido - Nosso número: 12345678 / Seu número: "
         u"S-1"},
        {"cnpj_longo", "104", TLayoutArquivo::laCNAB240,
         [&] { t.Cedente.NumeroCPFCGC = u"1234567800019012"_s; },
         u"CPF/CNPJ do beneficiário: '1234567800019012' tem mais de 14 dígitos - Nosso número: 12345678 / "
         u"Seu "
         u"número: S-1"},
        {"cep_longo", "104", TLayoutArquivo::laCNAB400, [&] { t.Sacado.Endereco.setCEP(u"804200001"_s); },
         u"CEP do pagador: '804200001' tem mais de 8 dígitos - Nosso número: 12345678 / Seu número: S-1"},
        {"cep_curto", "341", TLayoutArquivo::laCNAB400, [&] { t.Sacado.Endereco.setCEP(u"80.420-00"_s); },
         u"CEP do pagador: '8042000' tem menos de 8 dígitos - Nosso número: 12345678 / Seu número: S-1"},
        {"cep_curto_240", "104", TLayoutArquivo::laCNAB240, [&] { t.Sacado.Endereco.setCEP(u"8042"_s); },
         u"CEP do pagador: '8042' tem menos de 8 dígitos - Nosso número: 12345678 / Seu número: S-1"},
        {"cep_em_branco", "341", TLayoutArquivo::laCNAB400, [&] { t.Sacado.Endereco.setCEP(u" "_s); },
         u"CEP do pagador: campo obrigatório em branco - Nosso número: 12345678 / Seu número: S-1"},
        {"agencia_em_branco", "341", TLayoutArquivo::laCNAB400,
         [&] { t.Cedente.ContaBancaria.CodigoAgencia.clear(); },
         u"Agência: campo obrigatório em branco - Nosso número: 12345678 / Seu número: S-1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TBolTitulo copia;
        copia.Assign(t);
        t.Cedente.ContaBancaria.Banco.setCodigo(QString::fromLatin1(c.banco));
        c.preparar();
        EXPECT_EQ(erro(c.layout), QString::fromUtf16(c.mensagem));
        t.Assign(copia);
    }
}

TEST_F(Remessas, Cnab400Bancos341e653DiferemSoNoBanco)
{
    novo(u"341"_s).DataDesconto = QDateTime();
    novo(u"341"_s).TipoOcorrencia = TTipoOcorrencia::toRemessaDispensarJuros;
    const QStringList itau = gerar();
    for (int i = 0; i < 2; ++i)
        cobranca.Titulos().Items(i).Cedente.ContaBancaria.Banco.setCodigo(u"653"_s);
    const QStringList voiter = gerar();

    ASSERT_EQ(itau.size(), voiter.size());
    EXPECT_EQ(itau[0].mid(76, 18), u"341BANCO ITAU S.A.");
    EXPECT_EQ(voiter[0].mid(76, 18), u"653BANCO INDUSVAL ");
    EXPECT_EQ(itau[0].left(76) + itau[0].mid(94), voiter[0].left(76) + voiter[0].mid(94));
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(voiter[i].mid(139, 3), u"653");
        EXPECT_EQ(itau[i].left(139) + itau[i].mid(142), voiter[i].left(139) + voiter[i].mid(142));
    }
    EXPECT_EQ(itau[3], voiter[3]);
    // No discount date, but the discount itself still goes.
    EXPECT_EQ(itau[1].mid(173, 19), u"0000000000000001000");
    EXPECT_EQ(itau[2].mid(108, 2), u"47");
}

TEST_F(Remessas, TitulosRecusados)
{
    TBolTitulo& t = novo(u"104"_s);
    t.NossoNumero = u"555"_s;
    t.SeuNumero = u"S-1"_s;
    struct Caso
    {
        const char* nome;
        TLayoutArquivo layout;
        std::function<void()> preparar;
        const char16_t* mensagem;
    };
    const Caso casos[] = {
        {"outro_banco_240", TLayoutArquivo::laCNAB240, [&] { novo(u"341"_s).NossoNumero = u"777"_s; },
         u"O título (Nosso Número: 777) não pertence ao banco 104 (Caixa Econ. Federal)"},
        {"outro_banco_400", TLayoutArquivo::laCNAB400, [&] { novo(u"237"_s); },
         u"Titulo não pertence ao banco 104 - Caixa Econ. Federal"},
        {"ocorrencia_240", TLayoutArquivo::laCNAB240,
         [&] { t.TipoOcorrencia = TTipoOcorrencia::toRemessaDebitarEmConta; },
         u"Ocorrência inválida em remessa - Nosso número: 555 / Seu número: S-1"},
        {"emissao_240", TLayoutArquivo::laCNAB240, [&] { t.EmissaoBoleto = static_cast<TEmissaoBoleto>(9); },
         u"Identificação inválida de emissão de boleto em remessa - Nosso número: 555 / Seu número: S-1"},
        {"valor_negativo", TLayoutArquivo::laCNAB400, [&] { t.ValorDocumento = reais(-1); },
         u"O valor -0,01 não cabe no arquivo remessa - Nosso número: 555 / Seu número: S-1"},
        {"valor_grande_demais", TLayoutArquivo::laCNAB400,
         [&] { t.ValorDocumento = reais(10'000'000'000'000); },
         u"O valor 100.000.000.000,00 não cabe no arquivo remessa - Nosso número: 555 / Seu número: S-1"},
        {"protesto_em_100_dias", TLayoutArquivo::laCNAB240, [&] { t.DataProtesto = dia(2025, 6, 18); },
         u"Prazo de protesto de 100 dias não cabe no arquivo remessa - Nosso número: 555 / Seu número: S-1"},
        {"baixa_em_1000_dias", TLayoutArquivo::laCNAB240, [&] { t.DataBaixa = dia(2027, 12, 5); },
         u"Prazo de baixa de 1000 dias não cabe no arquivo remessa - Nosso número: 555 / Seu número: S-1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TBolTitulo copia;
        copia.Assign(t);
        c.preparar();
        EXPECT_EQ(erro(c.layout), QString::fromUtf16(c.mensagem));
        while (cobranca.Titulos().Count() > 1)
            cobranca.Titulos().Remove(&cobranca.Titulos().Items(1));
        t.Assign(copia);
    }
}

TEST_F(Remessas, Banco341RecusaOcorrenciaSemCodigo)
{
    novo(u"653"_s).TipoOcorrencia = TTipoOcorrencia::toRemessaConcederDesconto;
    cobranca.Titulos().Items(0).NossoNumero = u"9"_s;
    cobranca.Titulos().Items(0).SeuNumero = u"X"_s;
    EXPECT_EQ(erro(), u"Ocorrência inválida em remessa - Nosso número: 9 / Seu número: X");
    novo(u"341"_s);
    cobranca.Titulos().Items(0).TipoOcorrencia = TTipoOcorrencia::toRemessaRegistrar;
    EXPECT_EQ(erro(), u"Titulo não pertence ao banco 653 - Banco Indusval S. A. - Voiter");
}

TEST_F(Remessas, FalhaMantemOArquivoAnterior)
{
    TBolTitulo& t = novo(u"104"_s);
    const QStringList primeira = gerar();
    t.TipoOcorrencia = TTipoOcorrencia::toRemessaOutrasOcorrencias;
    EXPECT_NE(mensagemDe([&] { cobranca.GerarRemessa(); }), u"<nenhum erro>");
    EXPECT_EQ(lerArquivo(cobranca.NomeArquivo), primeira);
}

} // namespace
