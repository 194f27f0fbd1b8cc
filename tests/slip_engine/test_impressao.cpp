// The fills of the four slip layouts, read back from the filled layouts' controls.

#include "BolCobranca.h"
#include "impressao/BolBoleto021.h"
#include "impressao/BolBoleto104.h"
#include "impressao/BolBoleto5.h"
#include "impressao/BolBoleto5SemRegistro.h"
#include "impressao_apoio.h"
#include "mensagens_erro.h"
#include "slip_clock.h"
#include "slip_error.h"
#include "../support/qt_printers.h"

#include <gtest/gtest.h>

using namespace slip;
using namespace impressao;

namespace {

// The logos of a band that show a picture.
QStringList logosVisiveis(SlipBand& banda)
{
    QStringList nomes;
    for (const SlipLayoutItem& i : banda.items)
        if (!i.logo.isEmpty() && !i.picture.isNull())
            nomes << i.name;
    return nomes;
}

bool naFrente(const SlipBand& banda, const QString& nome)
{
    int maior = std::numeric_limits<int>::min();
    int doItem = 0;
    for (const SlipLayoutItem& i : banda.items) {
        maior = std::max(maior, i.z);
        if (i.name == nome)
            doItem = i.z;
    }
    return doItem == maior;
}

class Preenchimento : public ::testing::Test
{
protected:
    // Bank 237 for bank 422 numbers by the year; the processing date is today's.
    ScopedDataHoraAtual agora{QDateTime(QDate(2025, 3, 1), QTime(9, 30, 15))};
    TBolTitulo titulo;

    void banco(const char* b) { preencherBoleto(titulo, casoDoBanco(b)); }

    template <typename Layout = TBoleto> Layout preenchido()
    {
        Layout layout;
        if constexpr (std::is_same_v<Layout, TBoleto104>)
            titulo.PrepararBoleto104(layout);
        else if constexpr (std::is_same_v<Layout, TBoleto021>)
            titulo.PrepararBoleto021(layout);
        else if constexpr (std::is_same_v<Layout, TBoletoSemRegistro>)
            titulo.PrepararBoletoSemRegistro(layout);
        else
            titulo.PrepararBoleto(layout);
        return layout;
    }
};

TEST_F(Preenchimento, FichaDeCompensacaoDoLayoutGeral)
{
    banco("341");
    TBoleto l = preenchido();
    const TBolCobCodBar codigo = titulo.CodigoBarra();
    const std::pair<const char*, QString> campos[] = {
        {"txtCodigoBanco3", s("341-7")},
        {"txtLinhaDigitavel3", codigo.LinhaDigitavel()},
        {"lblLocalPagamento3", s("Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)")},
        {"txtLocalPagamento3", s("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO")},
        {"txtDataVencimento3", s("10/03/2025")},
        {"txtNomeCedente3", s("TRANSPORTADORA EXEMPLO LTDA")},
        {"txtEnderecoCedente3", s("Rua das Flores, 100 - Centro - Curitiba/PR")},
        {"txtAgenciaCodigoCedente3", s("0057/12345-7")},
        {"lblInstrucoes3", s("Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do "
                             "beneficiário.)")},
        {"txtDataDocumento3", s("10/02/2025")},
        {"txtNumeroDocumento3", s("000123/1")},
        {"txtEspecieDocumento3", s("DM")},
        {"txtAceite3", s("N")},
        {"txtDataProcessamento3", s("01/03/2025")},
        {"txtNossoNumero3", s("109/12345678-0")},
        {"txtCarteira3", s("109")},
        {"txtEspecieMoeda3", s("R$")},
        {"txtValorDocumento3", s("1.234,56")},
        {"txtSacadoNome3", s("CLIENTE PAGADOR S.A.")},
        {"txtSacadoCPFCGC3", s("CNPJ: 98.765.432/0001-10")},
        {"txtSacadoRuaNumeroComplemento3", s("AV. BRASIL, 2000   SALA 5")},
        {"txtSacadoCEPBairroCidadeEstado3", s("80000-000    BATEL    CURITIBA    PR")},
        {"txtCodigoBaixa3", s("109/12345678-0")},
        {"txtSacadoAvalistaNome3", QString()},
        {"lblSacadoAvalista3", QString()},
    };
    for (const auto& [nome, texto] : campos)
        EXPECT_EQ(l.item(QString::fromLatin1(nome)).text, texto) << nome;
    EXPECT_EQ(l.item(QStringLiteral("txtInstrucoes3")).lines(),
              QStringList({s("Cobrar juros de R$ 0,41 por dia de atraso"), s("Não receber após 30 dias do vencimento"),
                           s("Multa de 2% após o vencimento")}));
    EXPECT_EQ(l.item(QStringLiteral("imgCodigoBarras3")).picture, codigo.Imagem());
    EXPECT_EQ(l.CodigoBarras, codigo.Codigo);
    EXPECT_EQ(l.ReportTitle, s(" Cobrança - 000123/1  Banco Itaú S.A. - Sacado: Cliente Pagador S.A."));
    EXPECT_FALSE(l.QRBandComprovanteEntrega.enabled);
    EXPECT_FALSE(l.QRFichaRegistro.enabled);
    EXPECT_TRUE(l.QRSubDetail1.enabled);
    // The payer's receipt carries the same fields.
    EXPECT_EQ(l.item(QStringLiteral("txtNossoNumero")).text, s("109/12345678-0"));
    EXPECT_EQ(l.item(QStringLiteral("txtInstrucoes")).lines(), l.item(QStringLiteral("txtInstrucoes3")).lines());
}

TEST_F(Preenchimento, LinhasPadraoDeInstrucao)
{
    banco("341");
    titulo.Instrucoes = {QStringLiteral("Linha livre")};
    titulo.DataProtesto = QDateTime(QDate(2025, 4, 10), QTime(0, 0));
    titulo.ValorAbatimento = Currency::fromCents(1000);
    titulo.ValorDesconto = Currency::fromCents(123456789);
    titulo.DataDesconto = QDateTime(QDate(2025, 3, 5), QTime(0, 0));
    titulo.DataMoraJuros = QDateTime(QDate(2025, 3, 11), QTime(0, 0));
    EXPECT_EQ(preenchido().item(QStringLiteral("txtInstrucoes3")).lines(),
              QStringList({s("Protestar em 10/04/2025"),
                           s("Conceder abatimento de R$ 10,00 para pagamento até 10/03/2025"),
                           s("Conceder desconto de R$ 1.234.567,89 para pagamento até 05/03/2025"),
                           s("Cobrar juros de R$ 0,41 por dia de atraso para pagamento a partir de 11/03/2025"),
                           s("Linha livre")}));

    titulo.DataDesconto = QDateTime();
    titulo.DataAbatimento = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
    EXPECT_EQ(preenchido().item(QStringLiteral("txtInstrucoes3")).lines().mid(1, 2),
              QStringList({s("Conceder abatimento de R$ 10,00 para pagamento até 01/03/2025"),
                           s("Conceder desconto de R$ 1.234.567,89")}));

    titulo.GeraObsevacaoPadraoVariaveis = 0;
    EXPECT_EQ(preenchido().item(QStringLiteral("txtInstrucoes3")).lines(), QStringList({s("Linha livre")}));
}

TEST_F(Preenchimento, Banco329PoeAsInstrucoesAntesDasLinhasPadrao)
{
    banco("329");
    EXPECT_EQ(preenchido().item(QStringLiteral("txtInstrucoes3")).lines(),
              QStringList({s("Não receber após 30 dias do vencimento"), s("Multa de 2% após o vencimento"),
                           s("Cobrar juros de R$ 0,41 por dia de atraso")}));
}

TEST_F(Preenchimento, LinhasDoCorrespondente320PorLayout)
{
    const QString aviso = s("Titulo cedido fiduciariamente, não pagar diretamente a Transportadora Exemplo Ltda");
    const QString cnpj = s("Transportadora Exemplo Ltda CNPJ: 12345678000190");
    const QString endereco = s("Rua Um, 10 - 80000000 Centro Curitiba PR");
    const auto ultimas = [](const SlipLayout& l, int n) {
        return l.item(QStringLiteral("txtInstrucoes")).lines().mid(3, n);
    };
    const auto preparar = [&](const char* b) {
        banco(b);
        titulo.Cedente.ContaBancaria.BancoCorrespondente = QStringLiteral("320");
        titulo.Cedente.Endereco.Rua = QStringLiteral("Rua Um");
        titulo.Cedente.Endereco.Numero = QStringLiteral("10");
        titulo.Cedente.Endereco.setCEP(QStringLiteral("80000000"));
        titulo.Cedente.Endereco.Bairro = QStringLiteral("Centro");
        titulo.Cedente.Endereco.Cidade = QStringLiteral("Curitiba");
        titulo.Cedente.Endereco.setEstado(QStringLiteral("PR"));
    };
    preparar("341");
    EXPECT_EQ(ultimas(preenchido(), 5), QStringList({aviso, cnpj, endereco}));
    preparar("104");
    EXPECT_EQ(ultimas(preenchido<TBoleto104>(), 5), QStringList({aviso, cnpj, endereco}));
    preparar("021");
    EXPECT_EQ(ultimas(preenchido<TBoleto021>(), 5), QStringList());
    preparar("399");
    titulo.CobrancaRegistrada = 0;
    EXPECT_EQ(ultimas(preenchido<TBoletoSemRegistro>(), 5), QStringList({cnpj, endereco}));
}

TEST_F(Preenchimento, NossoNumeroEmBrancoZeroOuNaoNumericoERecusadoAntesDePreencher)
{
    banco("341");
    const std::pair<const char*, const char*> casos[] = {
        {"", "Nosso Número em branco ou Inválido ()!"},
        {"  ", "Nosso Número em branco ou Inválido (  )!"},
        {"0000", "Nosso Número em branco ou Inválido (0000)!"},
        {"12A", "Nosso Número: '12A' não é um valor inteiro válido"},
    };
    for (const auto& [numero, mensagem] : casos) {
        titulo.NossoNumero = QString::fromLatin1(numero);
        TBoleto geral;
        EXPECT_EQ(mensagemDe([&] { titulo.PrepararBoleto(geral); }), s(mensagem));
        EXPECT_TRUE(geral.ReportTitle.isEmpty()) << "nothing filled";
        TBoletoSemRegistro semRegistro;
        EXPECT_EQ(mensagemDe([&] { titulo.PrepararBoletoSemRegistro(semRegistro); }), s(mensagem));
    }
    titulo.NossoNumero = QStringLiteral("12345678");
    titulo.Cedente.ContaBancaria.Banco.setCodigo(QStringLiteral("998"));
    TBoleto geral;
    EXPECT_EQ(mensagemDe([&] { titulo.PrepararBoleto(geral); }), s("Os boletos para o banco 998 não estão disponíveis"));
}

TEST_F(Preenchimento, ValoresSoQuandoPositivosESemSimbolo)
{
    banco("341");
    titulo.DescontoAbatimento = Currency::fromCents(-500);
    titulo.ValorCobrado = Currency::fromCents(123456);
    titulo.ValorOutrosCreditos = Currency::fromCents(1230);
    TBoleto l = preenchido();
    EXPECT_EQ(l.item(QStringLiteral("txtValorDescontoAbatimento3")).text, QString());
    EXPECT_EQ(l.item(QStringLiteral("txtValorCobrado3")).text, s("1.234,56"));
    EXPECT_EQ(l.item(QStringLiteral("txtValorMoraMultaB3")).text, s("12,30"));
    EXPECT_EQ(l.item(QStringLiteral("txtValorMoraMulta3")).text, QString());
    titulo.DescontoAbatimento = Currency::fromCents(999);
    EXPECT_EQ(preenchido().item(QStringLiteral("txtValorDescontoAbatimento")).text, s("9,99"));

    // Bank 341 without registration leaves the wallet, the values and two captions empty.
    titulo.CobrancaRegistrada = 0;
    l = preenchido();
    for (const char* nome : {"txtCarteira3", "txtValorDescontoAbatimento3", "txtValorCobrado3", "txtValorMoraMultaB3",
                             "lblOutrasDeducoes3", "lblOutrosAcrescimos3", "txtCarteira", "lblOutrosAcrescimos"})
        EXPECT_EQ(l.item(QString::fromLatin1(nome)).text, QString()) << nome;
}

TEST_F(Preenchimento, Banco033ComCarteira101ImprimeRCR)
{
    banco("033");
    titulo.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
    const TBoleto l = preenchido();
    for (const char* nome : {"txtCarteira", "txtCarteira2", "txtCarteira3"})
        EXPECT_EQ(l.item(QString::fromLatin1(nome)).text, s("RCR")) << nome;
}

TEST_F(Preenchimento, NomeDoBeneficiarioPorCorrespondente)
{
    struct Caso
    {
        const char* correspondente;
        const char* cnpj;
        const char* ficha;
        const char* entrega;
    };
    const Caso casos[] = {
        {"", "12345678000190", "TRANSPORTADORA EXEMPLO LTDA", "TRANSPORTADORA EXEMPLO LTDA"},
        {"707", "12345678000190", "TRANSPORTADORA EXEMPLO LTDA / BANCO DAYCOVAL S.A",
         "TRANSPORTADORA EXEMPLO LTDA / BANCO DAYCOVAL S.A"},
        {"637", "12345678000190", "TRANSPORTADORA EXEMPLO LTDA      CNPJ: 12345678000190",
         "TRANSPORTADORA EXEMPLO LTDA"},
        {"637", "", "TRANSPORTADORA EXEMPLO LTDA", "TRANSPORTADORA EXEMPLO LTDA"},
    };
    for (const Caso& caso : casos) {
        banco("341");
        titulo.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
        titulo.Cedente.ContaBancaria.BancoCorrespondente = QString::fromLatin1(caso.correspondente);
        titulo.Cedente.NumeroCPFCGC = QString::fromLatin1(caso.cnpj);
        const TBoleto l = preenchido();
        EXPECT_EQ(l.item(QStringLiteral("txtNomeCedente")).text, s(caso.ficha)) << caso.correspondente;
        EXPECT_EQ(l.item(QStringLiteral("txtNomeCedente3")).text, s(caso.ficha)) << caso.correspondente;
        EXPECT_EQ(l.item(QStringLiteral("txtNomeCedenteEntrega")).text, s(caso.entrega)) << caso.correspondente;
    }
}

TEST_F(Preenchimento, EnderecoDoBeneficiarioMoveONomeESuaLegenda)
{
    struct Caso
    {
        const char* sufixo;
        bool comEndereco;
        int topoNome, esquerdaNome, topoEndereco, topoLegenda;
    };
    const Caso casos[] = {
        {"", true, 61, 48, 74, 63},  {"", false, 71, 8, 74, 61},  {"2", true, 59, 48, 72, 61},
        {"2", false, 68, 8, 72, 59}, {"3", true, 63, 48, 76, 65}, {"3", false, 72, 8, 76, 61},
    };
    for (const Caso& caso : casos) {
        banco("341");
        titulo.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
        if (!caso.comEndereco)
            titulo.Cedente.EnderecoCedente.clear();
        TBoleto l = preenchido();
        const QString sfx = QString::fromLatin1(caso.sufixo);
        const SlipLayoutItem& nome = l.item(QStringLiteral("txtNomeCedente") + sfx);
        const SlipLayoutItem& endereco = l.item(QStringLiteral("txtEnderecoCedente") + sfx);
        EXPECT_EQ(nome.top(), caso.topoNome) << caso.sufixo << caso.comEndereco;
        EXPECT_EQ(nome.left(), caso.esquerdaNome) << caso.sufixo << caso.comEndereco;
        EXPECT_EQ(endereco.top(), caso.topoEndereco) << caso.sufixo << caso.comEndereco;
        EXPECT_EQ(l.item(QStringLiteral("lblNomeCedente") + sfx).top(), caso.topoLegenda) << caso.sufixo;
        EXPECT_EQ(endereco.visible, caso.comEndereco) << caso.sufixo;
        EXPECT_EQ(endereco.text.isEmpty(), !caso.comEndereco) << caso.sufixo;
    }
}

TEST_F(Preenchimento, LinhaDigitavelNoReciboDoPagadorSoComAOpcao)
{
    banco("341");
    TBoleto l = preenchido();
    EXPECT_FALSE(l.item(QStringLiteral("txtLinhaDigitavel")).visible);
    EXPECT_TRUE(l.item(QStringLiteral("txtLinhaDigitavel")).text.isEmpty());
    EXPECT_TRUE(l.item(QStringLiteral("lblReciboSacado")).visible);
    EXPECT_EQ(l.item(QStringLiteral("lblReciboSacado")).text, s("Recibo do Pagador"));
    EXPECT_TRUE(naFrente(l.QRSubDetail1, QStringLiteral("lblReciboSacado")));
    EXPECT_FALSE(l.item(QStringLiteral("lblReciboPagador")).visible);

    titulo.Cedente.LinhaDigitavelRecibPagador = QStringLiteral("1");
    l = preenchido();
    EXPECT_TRUE(l.item(QStringLiteral("txtLinhaDigitavel")).visible);
    EXPECT_EQ(l.item(QStringLiteral("txtLinhaDigitavel")).text, titulo.CodigoBarra().LinhaDigitavel());
    EXPECT_TRUE(naFrente(l.QRSubDetail1, QStringLiteral("txtLinhaDigitavel")));
    EXPECT_FALSE(l.item(QStringLiteral("lblReciboSacado")).visible);
    EXPECT_TRUE(l.item(QStringLiteral("lblReciboPagador")).visible);
    EXPECT_EQ(l.item(QStringLiteral("lblReciboPagador")).text, s("Recibo Pagador"));
}

TEST_F(Preenchimento, IdentidadeDoBancoNoLayoutGeral)
{
    struct Caso
    {
        const char* banco;
        const char* parte; // "Entrega", "", "2", "3"
        const char* nome;  // the bank-name field
        double tamanho;
        const char* logo; // the one logo shown, "" for none
        bool logoNaFrente;
    };
    const Caso casos[] = {
        {"707", "", "", 10, "imgNomeBancoDaycoval1", true},
        {"707", "3", "DAYCOVAL", 10, "imgNomeBancoDaycoval3", true},
        {"707", "Entrega", "", 9, "", false},
        {"224", "2", "BANCO FIBRA", 10, "imgNomebancoFibra2", true},
        {"094", "Entrega", "", 9, "imgNomeBancoEntregaFinaxis", true},
        {"033", "", "", 15, "imgNomeBancoSantander", false},
        {"033", "Entrega", "Santander", 15, "", false},
        {"212", "Entrega", "", 9, "imgNomeBancoEntregaOriginal", true},
        {"212", "3", "", 15, "imgNomeBancoOriginal3", false},
        {"399", "3", "HSBC", 10, "imgNomeBanco03", false},
        {"399", "", "HSBC", 10, "imgNomeBanco", false},
        {"748", "3", "", 10, "imgNomeBancoSicredi3", true},
        {"341", "", "", 10, "imgNomeBancoItau", false},
        {"004", "3", "BANCO DO NORDESTE", 8, "", false},
        {"001", "3", "Banco do Brasil SA", 10, "", false},
        {"457", "3", "UY3", 10, "imgNomeBancoUY33", true},
    };
    for (const Caso& caso : casos) {
        banco(caso.banco);
        titulo.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
        titulo.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
        TBoleto l = preenchido();
        const QString parte = QString::fromLatin1(caso.parte);
        SlipBand& banda = parte == u"Entrega" ? l.QRBandComprovanteEntrega
                          : parte.isEmpty()   ? l.QRSubDetail1
                          : parte == u"2"     ? l.QRFichaRegistro
                                              : l.bandDetalhe;
        const SlipLayoutItem& nome = l.item(QStringLiteral("txtNomeBanco") + parte);
        const QString rotulo = QString::fromLatin1(caso.banco) + u'/' + parte;
        EXPECT_EQ(nome.text, s(caso.nome)) << rotulo.toStdString();
        EXPECT_EQ(nome.style.pointSize, caso.tamanho) << rotulo.toStdString();
        const QString logo = QString::fromLatin1(caso.logo);
        EXPECT_EQ(logosVisiveis(banda), logo.isEmpty() ? QStringList() : QStringList{logo}) << rotulo.toStdString();
        // Brought to the front, a logo covers the bank-name field at its place.
        if (!logo.isEmpty()) {
            EXPECT_EQ(l.item(logo).z > nome.z, caso.logoNaFrente) << rotulo.toStdString();
        }
    }
}

TEST_F(Preenchimento, CodigoDoBancoELegendaDoLocalDePagamento)
{
    struct Caso
    {
        const char* banco;
        const char* correspondente;
        const char* codigo;
        const char* codigoEntrega;
        const char* legenda;
    };
    const QString qualquerAgencia = s("Local de Pagamento (Pagável preferencialmente em qualquer Agência ");
    const Caso casos[] = {
        {"237", "229", "237-2", "237-2", "Local de Pagamento"},
        {"237", "707", "237-4", "237-4", "Local de Pagamento"},
        {"237", "", "237-2", "237-2", "+BRADESCO S.A.)"},
        {"094", "", "094-1", "094-9", "+Banco FINAXIS)"},
        {"748", "", "748-X", "748-X", "+)"},
        {"329", "", "329-8", "329-8", "Local de Pagamento"},
        {"341", "", "341-7", "341-7", "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)"},
        {"399", "", "399-9", "399-9", "Local de Pagamento (Pagar preferencialmente em agência do HSBC)"},
        {"409", "", "409-0", "409-0", "Local de Pagamento:   Até o vencimento pagável em qualquer Banco."},
        {"001", "", "001-9", "001-9", "Local de Pagamento"},
        {"422", "", "422-7", "422-7", "+Banco Safra)"},
    };
    for (const Caso& caso : casos) {
        banco(caso.banco);
        titulo.Cedente.ContaBancaria.BancoCorrespondente = QString::fromLatin1(caso.correspondente);
        titulo.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
        const TBoleto l = preenchido();
        const QString rotulo = QString::fromLatin1(caso.banco) + u'/' + QString::fromLatin1(caso.correspondente);
        const QString legenda = caso.legenda[0] == '+' ? qualquerAgencia + s(caso.legenda + 1) : s(caso.legenda);
        EXPECT_EQ(l.item(QStringLiteral("txtCodigoBanco3")).text, s(caso.codigo)) << rotulo.toStdString();
        EXPECT_EQ(l.item(QStringLiteral("txtCodigoBancoEntrega")).text, s(caso.codigoEntrega)) << rotulo.toStdString();
        EXPECT_EQ(l.item(QStringLiteral("lblLocalPagamento3")).text, legenda) << rotulo.toStdString();
    }
    // Bank 409 prints the payment place as stored, bank 001 in a smaller type.
    banco("409");
    titulo.LocalPagamento = QStringLiteral("Pagável em qualquer banco");
    EXPECT_EQ(preenchido().item(QStringLiteral("txtLocalPagamento3")).text, s("Pagável em qualquer banco"));
    banco("001");
    EXPECT_EQ(preenchido().item(QStringLiteral("txtLocalPagamento3")).style.pointSize, 7);
}

TEST_F(Preenchimento, DocumentosDoPagadorEDoAvalista)
{
    const std::pair<TTipoInscricao, const char*> casos[] = {
        {TTipoInscricao::tiPessoaFisica, "CPF: 123.456.789-01"},
        {TTipoInscricao::tiPessoaJuridica, "CNPJ: 12.345.678/901 -  "},
        {TTipoInscricao::tiOutro, "12345678901"},
    };
    for (const auto& [tipo, texto] : casos) {
        banco("341");
        titulo.Sacado.TipoInscricao = tipo;
        titulo.Sacado.NumeroCPFCGC = QStringLiteral("12345678901");
        EXPECT_EQ(preenchido().item(QStringLiteral("txtSacadoCPFCGC3")).text, s(texto));
    }
    // Invoiced titles pad a legal person's number to 15 digits: the padding is not printed.
    titulo.Sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    titulo.Sacado.NumeroCPFCGC = QStringLiteral("006123456000111");
    EXPECT_EQ(preenchido().item(QStringLiteral("txtSacadoCPFCGC3")).text, s("CNPJ: 06.123.456/0001-11"));
    titulo.SacadoAvalista.Nome = QStringLiteral("Avalista Ltda");
    titulo.SacadoAvalista.TipoInscricao = TTipoInscricao::tiPessoaFisica;
    titulo.SacadoAvalista.NumeroCPFCGC = QStringLiteral("11222333000181");
    const TBoleto l = preenchido();
    EXPECT_EQ(l.item(QStringLiteral("txtSacadoAvalistaNome")).text, s("AVALISTA LTDA"));
    EXPECT_EQ(l.item(QStringLiteral("txtSacadoAvalistaCPFCGC3")).text, s("CNPJ: 11.222.333/0001-81"));
    EXPECT_EQ(l.item(QStringLiteral("lblSacadoAvalista3")).text, s("Sacador / Avalista "));
}

TEST_F(Preenchimento, ComprovanteDeEntregaSoQuandoPedido)
{
    banco("399");
    titulo.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
    const TBoleto l = preenchido();
    EXPECT_TRUE(l.QRBandComprovanteEntrega.enabled);
    const std::pair<const char*, const char*> campos[] = {
        {"txtNomeBancoEntrega", "HSBC"},
        {"txtCodigoBancoEntrega", "399-9"},
        {"txtDataVencimentoEntrega", "10/03/2025"},
        {"txtAgenciaCodigoCedenteEntrega", "1234/12345-67"},
        {"txtNumeroDocumentoEntrega", "000123/1"},
        {"txtDataProcessamentoEntrega", "01/03/2025"},
        {"txtNossoNumeroEntrega", "1234567890-3"},
        {"txtEspecieMoedaEntrega", "REAL"},
        {"txtValorDocumentoEntrega", "1.234,56"},
        {"txtSacadoNomeEntrega", "CLIENTE PAGADOR S.A."},
        {"txtLocalPagamentoEntrega", "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"},
        {"lblLocalPagamentoEntrega", "Local de Pagamento (Pagar preferencialmente em agência do HSBC)"},
    };
    for (const auto& [nome, texto] : campos)
        EXPECT_EQ(l.item(QString::fromLatin1(nome)).text, s(texto)) << nome;
    // Bank 399 with registration prints the document kind "PD" and the currency "REAL".
    EXPECT_EQ(l.item(QStringLiteral("txtEspecieDocumento3")).text, s("PD"));
    EXPECT_EQ(l.item(QStringLiteral("txtEspecieMoeda3")).text, s("REAL"));

    titulo.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aNao;
    const TBoleto semEntrega = preenchido();
    EXPECT_FALSE(semEntrega.QRBandComprovanteEntrega.enabled);
    EXPECT_TRUE(semEntrega.item(QStringLiteral("txtNossoNumeroEntrega")).text.isEmpty()) << "nothing filled";
}

TEST_F(Preenchimento, LayoutDoBanco104)
{
    banco("104");
    titulo.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
    TBoleto104 l = preenchido<TBoleto104>();
    // Always the digitable line in the payer's receipt, whatever the beneficiary's option.
    EXPECT_EQ(l.item(QStringLiteral("txtLinhaDigitavel4")).text, titulo.CodigoBarra().LinhaDigitavel());
    EXPECT_FALSE(l.hasItem(QStringLiteral("txtCIP")));
    EXPECT_FALSE(l.hasItem(QStringLiteral("txtLinhaDigitavel")));
    for (const char* sfx : {"", "2", "3"}) {
        const QString s2 = QString::fromLatin1(sfx);
        EXPECT_EQ(l.item(QStringLiteral("lblLocalPagamento") + s2).text, s("Local de Pagamento"));
        EXPECT_EQ(l.item(QStringLiteral("txtNomeBanco") + s2).text, QString());
        EXPECT_EQ(l.item(QStringLiteral("txtNomeBanco") + s2).style.pointSize, 15);
        EXPECT_EQ(l.item(QStringLiteral("txtCodigoBanco") + s2).text, s("104-0"));
        EXPECT_EQ(l.item(QStringLiteral("txtEspecieDocumento") + s2).text, s("DM"));
        EXPECT_EQ(l.item(QStringLiteral("lblInstrucoes") + s2).text,
                  s("Instruções (Texto de Responsabilidade do Beneficiário)"));
    }
    EXPECT_EQ(logosVisiveis(l.bandDetalhe), QStringList{QStringLiteral("imgNomeBanco3")});

    titulo.Cedente.ContaBancaria.BoletoResponsabilidade = QStringLiteral("S");
    l = preenchido<TBoleto104>();
    EXPECT_EQ(l.item(QStringLiteral("lblInstrucoes")).text,
              s("Instruções (Texto de Responsabilidade do Sacador/Avalista)"));
    EXPECT_EQ(l.item(QStringLiteral("lblInstrucoes2")).text,
              s("Instruções (Texto de Responsabilidade do Sacador/Avalista.)"));
    EXPECT_EQ(l.item(QStringLiteral("lblInstrucoes3")).text,
              s("Instruções (Texto de Responsabilidade do Sacador/Avalista)"));
}

TEST_F(Preenchimento, LayoutDoBanco021)
{
    banco("021");
    titulo.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
    titulo.Cedente.ContaBancaria.BancoCorrespondente = QStringLiteral("707");
    // The caller has not read the bar code: the key printed is still this slip's own.
    TBoleto021 l = preenchido<TBoleto021>();
    const QString chave = s("CHAVE ASBACE: ") + titulo.CodigoBarra().Codigo.mid(19);
    for (const char* nome : {"txtChaveASBACE1", "txtChaveASBACE2", "txtChaveASBACE3"})
        EXPECT_EQ(l.item(QString::fromLatin1(nome)).text, chave) << nome;
    EXPECT_FALSE(l.hasItem(QStringLiteral("txtNomeBanco3")));
    EXPECT_EQ(logosVisiveis(l.QRSubDetail1), QStringList{QStringLiteral("imgNomeBancoBanestes1")});
    EXPECT_EQ(l.item(QStringLiteral("txtNomeCedente")).text, s("TRANSPORTADORA EXEMPLO LTDA"));
    EXPECT_EQ(l.item(QStringLiteral("txtNomeCedente2")).text, s("TRANSPORTADORA EXEMPLO LTDA / BANCO DAYCOVAL S.A"));
    EXPECT_EQ(l.item(QStringLiteral("txtNomeCedente3")).text, s("TRANSPORTADORA EXEMPLO LTDA"));
    // The compensation slip never prints the address.
    EXPECT_FALSE(l.item(QStringLiteral("txtEnderecoCedente3")).visible);
    EXPECT_EQ(l.item(QStringLiteral("txtNomeCedente3")).top(), 72);
    EXPECT_EQ(l.item(QStringLiteral("txtNomeCedente3")).left(), 8);
    EXPECT_EQ(l.item(QStringLiteral("lblNomeCedente3")).top(), 61);
    EXPECT_TRUE(l.item(QStringLiteral("txtEnderecoCedente")).visible);
    EXPECT_EQ(l.item(QStringLiteral("txtLocalPagamento3")).style.pointSize, 8);
    EXPECT_EQ(l.item(QStringLiteral("lblLocalPagamento3")).text,
              s("Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)"));
    EXPECT_EQ(l.item(QStringLiteral("txtCodigoBanco3")).text, s("021-3"));
}

TEST_F(Preenchimento, LayoutSemRegistroDoBanco399)
{
    preencherBoleto(titulo, casoDoBanco("399"));
    titulo.CobrancaRegistrada = 0;
    titulo.DataJuliana = QStringLiteral("0693");
    titulo.Parcela = QStringLiteral("2/5");
    titulo.Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
    titulo.Cedente.CodigoCedente = QStringLiteral("1234567");
    titulo.Cedente.Endereco.Rua = QStringLiteral("Rua das Flores, 100");
    titulo.Cedente.Endereco.Complemento = QStringLiteral("80000-000 PR");
    titulo.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
    const TBoletoSemRegistro l = preenchido<TBoletoSemRegistro>();
    EXPECT_EQ(l.ReportTitle, s("Cobrança - 000123/1 - HSBC - Sacado: Cliente Pagador S.A."));
    for (const char* sfx : {"", "2", "3"}) {
        const QString s2 = QString::fromLatin1(sfx);
        const auto texto = [&](const char* nome) { return l.item(QString::fromLatin1(nome) + s2).text; };
        EXPECT_EQ(texto("txtEspecieDocumento"), QString()) << sfx;
        EXPECT_EQ(texto("txtAceite"), QString()) << sfx;
        EXPECT_EQ(texto("txtDataProcessamento"), QString()) << sfx;
        EXPECT_EQ(texto("txtEspecieMoeda"), s("REAL")) << sfx;
        EXPECT_EQ(texto("txtCodigoBaixa"), QString()) << sfx;
        EXPECT_EQ(texto("txtParcela"), s("2/5")) << sfx;
        EXPECT_EQ(texto("txtNossoNumero"), s("1234567890")) << sfx;
        EXPECT_EQ(texto("txtAgenciaCodigoCedente"), s("1234567")) << sfx;
        EXPECT_EQ(texto("txtNomeBanco"), s("HSBC")) << sfx;
        EXPECT_EQ(texto("txtNomeCedente"), s("TRANSPORTADORA EXEMPLO LTDA      CNPJ: 12345678000190")) << sfx;
        EXPECT_EQ(texto("lblLocalPagamento"), s("Local de Pagamento (Pagar preferencialmente em agência do HSBC)"));
    }
    EXPECT_EQ(l.item(QStringLiteral("txtCedenteRuaNumeroComplementoBairro")).text, s("Rua das Flores, 100"));
    EXPECT_EQ(l.item(QStringLiteral("txtCedenteCEPEstado")).text, s("80000-000 PR"));
    EXPECT_FALSE(l.hasItem(QStringLiteral("txtEnderecoCedente")));
    EXPECT_FALSE(l.hasItem(QStringLiteral("txtLinhaDigitavel")));
    EXPECT_EQ(l.item(QStringLiteral("txtLinhaDigitavel3")).text, titulo.CodigoBarra().LinhaDigitavel());
}

} // namespace
