// The collection: its list of slips, how it finds the bank of a file, what every bank answers, the
// checks of a return before and inside the bank's reader, and the report.

#include "bol_registro_bancos.h"
#include "cnab_teste.h"

#include <QFileInfo>
#include <QPointer>

using namespace teste;

namespace {

TEST(ListaDeTitulos, CopiaPossuiERemove)
{
    TBolTituloList lista;
    TBolTitulo original;
    original.NossoNumero = u"1"_s;
    EXPECT_EQ(lista.Add(original), 0);
    original.NossoNumero = u"2"_s;
    EXPECT_EQ(lista.Items(0).NossoNumero, u"1") << "Add keeps a copy";
    EXPECT_EQ(lista.Items(0).parent(), nullptr);

    QObject dono;
    auto proprio = std::make_unique<TBolTitulo>(&dono);
    QPointer<TBolTitulo> vigia = proprio.get();
    lista.Insert(0, std::move(proprio));
    EXPECT_EQ(vigia->parent(), nullptr) << "the list takes the slip over from its parent";
    EXPECT_EQ(lista.IndexOf(vigia), 0);
    EXPECT_EQ(lista.Count(), 2);

    lista.setItems(1, std::make_unique<TBolTitulo>());
    EXPECT_EQ(lista.Items(1).NossoNumero, u"");
    EXPECT_EQ(lista.Remove(vigia), 0);
    EXPECT_TRUE(vigia.isNull()) << "Remove frees the slip";
    EXPECT_EQ(lista.Remove(&original), -1);
    EXPECT_EQ(lista.IndexOf(&original), -1);

    EXPECT_EQ(mensagemDe([&] { lista.Items(1); }), u"Índice da lista fora dos limites (1)");
    EXPECT_EQ(mensagemDe([&] { lista.Insert(3, std::make_unique<TBolTitulo>()); }),
              u"Índice da lista fora dos limites (3)");
    EXPECT_EQ(mensagemDe([&] { lista.Insert(0, nullptr); }),
              u"Nenhum título informado para a lista de títulos");
    EXPECT_EQ(lista.Count(), 1);
}

class TituloDerivado : public TBolTitulo
{
};

TEST(ListaDeTitulos, FindInstanceOf)
{
    TBolTituloList lista;
    lista.Add(TBolTitulo());
    lista.Insert(1, std::make_unique<TituloDerivado>());
    lista.Add(TBolTitulo());
    EXPECT_EQ(lista.FindInstanceOf<TBolTitulo>(true, 0), 0);
    EXPECT_EQ(lista.FindInstanceOf<TBolTitulo>(true, 1), 2);
    EXPECT_EQ(lista.FindInstanceOf<TBolTitulo>(false, 1), 1);
    EXPECT_EQ(lista.FindInstanceOf<TituloDerivado>(false, 0), 1);
    EXPECT_EQ(lista.FindInstanceOf<TituloDerivado>(true, 2), -1);
    EXPECT_EQ(lista.FindInstanceOf<TBolTitulo>(false, 3), -1);
}

TEST(Cobranca, ValoresAoCriarEPosse)
{
    QObject dono;
    auto* cobranca = new TBolCobranca(&dono);
    EXPECT_EQ(cobranca->parent(), &dono);
    EXPECT_EQ(cobranca->LayoutArquivo, TLayoutArquivo::laCNAB400);
    EXPECT_EQ(cobranca->TipoMovimento, TTipoMovimento::tmRetorno);
    EXPECT_TRUE(cobranca->Titulos().isEmpty());
}

class Arquivos : public ::testing::Test
{
protected:
    void adicionar(const QString& banco)
    {
        TBolTitulo t;
        preencherTitulo(t, banco);
        cobranca.Titulos().Add(t);
    }

    QString gerarComErro()
    {
        cobranca.NomeArquivo = pasta.caminho(u"remessa.rem"_s);
        return mensagemDe([&] { cobranca.GerarRemessa(); });
    }

    // Writes `linhas` as the return file and reads it; the message of the failure, if any.
    QString lerComErro(const QStringList& linhas)
    {
        cobranca.NomeArquivo = pasta.caminho(u"retorno.ret"_s);
        gravarArquivo(cobranca.NomeArquivo, linhas);
        return mensagemDe([&] { resultado = cobranca.LerRetorno(); });
    }

    TBolCobranca cobranca;
    Remessa pasta;
    bool resultado = false;
};

// Every bank without files refuses them with a message naming it; none answers a silent false.
TEST_F(Arquivos, RespostasDosBancosSemArquivos)
{
    struct Caso
    {
        const char16_t* banco;
        const char16_t* nome;
        const char16_t* codigoNaMensagem = nullptr; // the bank's own when null
        bool retornoComoRemessa = false;
    };
    const Caso casos[] = {
        {u"001", u"Banco do Brasil SA"},
        {u"004", u"BANCO DO NORDESTE"},
        {u"021", u"BANESTES"},
        {u"033", u"Santander"},
        {u"094", u"Banco FINAXIS"},
        {u"212", u" Banco Original S/A"},
        {u"224", u"BANCO FIBRA"},
        {u"237", u"BRADESCO S.A."},
        {u"246", u"ABC do Brasil"},
        {u"275", u"Banco Real S.A.", u"356"},
        {u"329", u"QI SCD"},
        {u"347", u"SUDAMERIS", nullptr, true},
        {u"356", u"Banco Real ABN AMRO"},
        {u"399", u"HSBC"},
        {u"409", u"UNIBANCO"},
        {u"422", u"Banco Safra"},
        {u"453", u"BANCO RURAL"},
        {u"457", u"UY3"},
        {u"479", u"Bank Boston"},
        {u"604", u"BANCO INDUSTRIAL DO BRASIL", nullptr, true},
        {u"643", u"Banco Pine S/A"},
        {u"707", u"DAYCOVAL"},
        {u"745", u"CITIBANK"},
        {u"748", u"SICREDI"},
        {u"756", u"SICOOB"},
    };
    for (const Caso& c : casos) {
        const QString banco = QString::fromUtf16(c.banco);
        SCOPED_TRACE(banco.toStdString());
        const QString naMensagem = QString::fromUtf16(c.codigoNaMensagem ? c.codigoNaMensagem : c.banco) +
                                   u" - "_s + QString::fromUtf16(c.nome);
        cobranca.Titulos().Clear();
        adicionar(banco);
        cobranca.NomeArquivo = pasta.caminho(banco + u".rem"_s);
        EXPECT_EQ(mensagemDe([&] { cobranca.GerarRemessa(); }),
                  u"Geração de arquivo remessa não está disponível para o banco "_s + naMensagem);
        EXPECT_FALSE(QFileInfo::exists(cobranca.NomeArquivo));

        const QString mensagem = lerComErro(
            {Linha(400).em(1, 19, u"02RETORNO01COBRANCA").em(77, 79, banco), Linha(400), Linha(400)});
        EXPECT_EQ(mensagem, (c.retornoComoRemessa ? u"Processamento de arquivo remessa"_s
                                                  : u"Processamento de arquivo retorno"_s) +
                                u" não está disponível para o banco "_s + naMensagem);
        EXPECT_TRUE(cobranca.Titulos().isEmpty());
    }
}

TEST_F(Arquivos, RemessaSemBancoOuSemTitulos)
{
    EXPECT_EQ(gerarComErro(), u"Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    adicionar(u"999"_s);
    EXPECT_EQ(gerarComErro(),
              u"Processamento de arquivos remessa / retorno para o banco 999 não está disponível");

    // A bank with rules for its slips but none for files.
    BankRegistry::registerClass({u"TBolBanco998"_s});
    cobranca.Titulos().Items(0).Cedente.ContaBancaria.Banco.setCodigo(u"998"_s);
    EXPECT_EQ(gerarComErro(), u"A geração de arquivo remessa para o banco 998 não está disponível");
    EXPECT_EQ(
        lerComErro({Linha(400).em(1, 19, u"02RETORNO01COBRANCA").em(77, 79, u"998"), Linha(400), Linha(400)}),
        u"O processamento de arquivo retorno do banco 998 não está disponível");

    // The 104 layout setting "other" has no writer.
    adicionar(u"104"_s);
    cobranca.LayoutArquivo = TLayoutArquivo::laOutro;
    cobranca.NomeArquivo = pasta.caminho(u"outro.rem"_s);
    EXPECT_EQ(mensagemDe([&] { cobranca.GerarRemessa(); }),
              u"Geração de arquivo remessa no layout Outro não está disponível para o banco 104 - Caixa "
              u"Econ. Federal");
    EXPECT_FALSE(QFileInfo::exists(cobranca.NomeArquivo));

    // A file that cannot be written: its folder does not exist.
    cobranca.LayoutArquivo = TLayoutArquivo::laCNAB400;
    cobranca.NomeArquivo = pasta.caminho(u"nao/existe/remessa.rem"_s);
    EXPECT_TRUE(mensagemDe([&] {
                    cobranca.GerarRemessa();
                }).startsWith(u"Não foi possível gravar o arquivo "_s + cobranca.NomeArquivo + u": "_s));
}

TEST_F(Arquivos, RetornoRecusadoAntesDoBanco)
{
    adicionar(u"104"_s);
    cobranca.NomeArquivo = pasta.caminho(u"ausente.ret"_s);
    EXPECT_EQ(mensagemDe([&] { cobranca.LerRetorno(); }),
              u"O arquivo "_s + cobranca.NomeArquivo + u" não foi localizado"_s);
    EXPECT_TRUE(cobranca.Titulos().isEmpty()) << "the slips are dropped first";

    const QString nome = pasta.caminho(u"retorno.ret"_s);
    EXPECT_EQ(lerComErro({Linha(240).em(1, 3, u"104").em(143, 143, u"1"), Linha(240), Linha(240)}),
              nome + u" não é um arquivo de retorno de cobrança com layout CNAB240"_s);
    EXPECT_EQ(cobranca.LayoutArquivo, TLayoutArquivo::laCNAB240);
    EXPECT_EQ(lerComErro({Linha(400).em(1, 11, u"01REMESSA01").em(77, 79, u"104"), Linha(400), Linha(400)}),
              nome + u" não é um arquivo de retorno de cobrança com layout CNAB400"_s);
    EXPECT_EQ(lerComErro({Linha(399), Linha(400), Linha(400)}),
              nome + u" não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"_s);
    EXPECT_EQ(cobranca.LayoutArquivo, TLayoutArquivo::laOutro);
    EXPECT_EQ(lerComErro({Linha(240).em(1, 3, u"999").em(143, 143, u"2"), Linha(240), Linha(240)}),
              u"Processamento de arquivos remessa / retorno para o banco 999 não está disponível");
}

TEST_F(Arquivos, RetornoRecusadoPeloBanco)
{
    const QString nome = pasta.caminho(u"retorno.ret"_s);
    const Linha cabecalho240 = Linha(240).em(1, 3, u"104").em(8, 8, u"0").em(143, 143, u"2");
    EXPECT_EQ(
        lerComErro({Linha(240).em(1, 3, u"104").em(8, 8, u"1").em(143, 143, u"2"), Linha(240), Linha(240)}),
        u"Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240");
    EXPECT_EQ(lerComErro({cabecalho240, Linha(240).em(9, 11, u"T02"), Linha(240)}),
              u"Este não é um lote de retorno de cobrança");
    // A CNAB 240 return of bank 341 reaches the shared CNAB 400 reader, which refuses its header.
    EXPECT_EQ(lerComErro({Linha(240).em(1, 3, u"341").em(143, 143, u"2"), Linha(240), Linha(240)}),
              nome + u" não é um arquivo de retorno de cobrança"_s);
    EXPECT_EQ(cobranca.LayoutArquivo, TLayoutArquivo::laCNAB240);

    // Bank 104's readers called with lines of another bank or size.
    const BankClass* banco104 = BankRegistry::findByCode(u"104"_s);
    ASSERT_NE(banco104, nullptr);
    const auto ler104 = [&](const QStringList& linhas) {
        return mensagemDe([&] { banco104->LerRetorno(cobranca, linhas); });
    };
    EXPECT_EQ(ler104({}), u"O retorno está vazio. Não há dados para processar");
    EXPECT_EQ(ler104({Linha(300)}), u"Tamanho de registro inválido: 300");
    EXPECT_EQ(cobranca.LayoutArquivo, TLayoutArquivo::laOutro);
    EXPECT_EQ(ler104({Linha(240).em(1, 3, u"341").em(143, 143, u"2")}),
              u"Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal");
    EXPECT_EQ(ler104({Linha(400).em(1, 19, u"02RETORNO01COBRANCA").em(77, 79, u"237")}),
              u"Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal");
    const BankClass* banco653 = BankRegistry::findByCode(u"653"_s);
    EXPECT_EQ(mensagemDe([&] { banco653->LerRetorno(cobranca, {}); }),
              u"O retorno está vazio. Não há dados para processar");
    // A return with no title at all: header and trailer.
    EXPECT_EQ(lerComErro(retornoCom({}, u"653"_s)), u"<nenhum erro>");
    EXPECT_TRUE(resultado);
    EXPECT_TRUE(cobranca.Titulos().isEmpty());
    EXPECT_EQ(mensagemDe([&] {
                  banco653->LerRetorno(cobranca,
                                       {Linha(400).em(1, 19, u"02RETORNO01COBRANCA").em(77, 79, u"341")});
              }),
              u"Este não é um retorno de cobrança do banco 653 - Banco Indusval S. A. - Voiter");

    // Bank 104's writers with no slip at all.
    QStringList linhas;
    for (const TLayoutArquivo layout : {TLayoutArquivo::laCNAB240, TLayoutArquivo::laCNAB400}) {
        cobranca.LayoutArquivo = layout;
        EXPECT_EQ(mensagemDe([&] { banco104->GerarRemessa(cobranca, linhas); }),
                  u"Não há títulos para gerar remessa");
    }
}

QStringList relatorio(const TBolTitulo& titulo, int imprimirDigito = 0)
{
    TBolCobranca cobranca;
    // The list's copy does not take this setting of the account over.
    cobranca.Titulos().Items(cobranca.Titulos().Add(titulo)).Cedente.ContaBancaria.ImprimirDigitoBoleto =
        imprimirDigito;
    return cobranca.GerarRelatorio();
}

TEST(Relatorio, CabecalhoDoArquivo)
{
    TBolCobranca cobranca;
    cobranca.NomeArquivo = u"/tmp/RET001.ret"_s;
    cobranca.NumeroArquivo = 17;
    cobranca.DataArquivo = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9));
    cobranca.LayoutArquivo = TLayoutArquivo::laCNAB240;
    cobranca.TipoMovimento = TTipoMovimento::tmRemessaTeste;
    const QStringList esperado = {
        QString(80, u'='),
        QString(),
        u"Nome do arquivo  : /tmp/RET001.ret"_s,
        u"Número do arquivo: 17"_s,
        u"Data do arquivo  : 07/03/2025 14:05:09"_s,
        u"Layout do arquivo: CNAB240"_s,
        u"Tipo de movimento: Remessa - Teste"_s,
        QString(),
        QString(80, u'='),
    };
    EXPECT_EQ(cobranca.Relatorio(), esperado);

    cobranca.DataArquivo = dia(2025, 3, 7);
    cobranca.LayoutArquivo = TLayoutArquivo::laOutro;
    cobranca.TipoMovimento = TTipoMovimento::tmOutro;
    const QStringList outro = cobranca.GerarRelatorio();
    EXPECT_EQ(outro[4], u"Data do arquivo  : 07/03/2025");
    EXPECT_EQ(outro[5], u"Layout do arquivo: Outro");
    EXPECT_EQ(outro[6], u"Tipo de movimento: Outro");
}

TEST(Relatorio, TituloSemValoresOpcionais)
{
    TBolTitulo t;
    t.TipoOcorrencia = TTipoOcorrencia::toRetornoBaixadoPorDevolucao;
    t.ValorDesconto = reais(-100);
    t.ValorMoraJuros = reais(-100);
    t.Instrucoes = {u"   "_s};
    const QStringList r = relatorio(t);
    const QStringList esperado = {
        QString(),
        u"Tipo ocorrência  : Outra ocorrência não identificada"_s,
        u"Valor documento  : 0,00"_s,
        u"CEDENTE"_s,
        u" Nome / CPF      :  / "
        "   .   .   -  "_s,
        u"SACADO"_s,
        u" Nome / CPF      :  / "
        "   .   .   -  "_s,
        QString(),
        QString(80, u'-'),
    };
    EXPECT_EQ(r.mid(9), esperado);
}

TEST(Relatorio, TituloCompleto)
{
    TBolTitulo t;
    preencherTitulo(t, u"104"_s);
    t.TipoOcorrencia = TTipoOcorrencia::toRetornoLiquidado;
    t.MotivoRejeicaoComando = u"A1"_s;
    t.DataOcorrencia = dia(2025, 3, 12);
    t.DataCredito = dia(2025, 3, 13);
    t.DataAbatimento = dia(2025, 3, 9);
    t.DataBaixa = dia(2025, 4, 30);
    t.ValorDespesaCobranca = reais(250);
    t.ValorOutrosCreditos = reais(300);
    t.ValorOutrasDespesas = reais(100);
    t.ValorDocumento = Currency::fromUnits(12'345'678'905); // 1.234.567,8905
    t.Sacado.ContaBancaria.Banco.setCodigo(u"341"_s);
    t.Sacado.ContaBancaria.CodigoAgencia = u" 0057 "_s;
    t.Sacado.ContaBancaria.NumeroConta = u"12345"_s;
    t.Sacado.ContaBancaria.DigitoConta = u"6"_s;
    t.Cedente.Endereco.setCEP(u"123"_s);
    t.Cedente.Endereco.Cidade = u"Itu"_s;
    t.Sacado.TipoInscricao = TTipoInscricao::tiOutro;

    const QStringList esperado = {
        QString(),
        u"Tipo ocorrência  : O título foi liquidado"_s,
        u"Motivo rejeição  : A1"_s,
        u"Seu número       : NF-1234"_s,
        u"Nosso número     : 12345678-9"_s,
        u"Carteira         : 12"_s,
        u"Número documento : DOC-77"_s,
        u"Data documento   : 01/02/2025"_s,
        u"Data vencimento  : 10/03/2025"_s,
        u"Data ocorrência  : 12/03/2025"_s,
        u"Data crédito     : 13/03/2025"_s,
        u"Valor documento  : 1.234.567,89"_s,
        u"Despesa cobrança : 2,50"_s,
        u"Abatimento até   : 09/03/2025"_s,
        u"Valor abatimento : 5,50"_s,
        u"Desconto até     : 05/03/2025"_s,
        u"Vr. desconto/dia : 10,00"_s,
        u"Juros a partir de: 11/03/2025"_s,
        u"Valor juros/dia  : 0,45"_s,
        u"Outros acréscimos: 3,00"_s,
        u"Valor IOF        : 0,12"_s,
        // 1.234.567,8905 - 2,50 - 5,50 - 10,00 + 0,45 + 3,00 - 1,00, exact before the mask rounds it.
        u"Valor do crédito : 1.234.552,34"_s,
        u"Protestar em     : 15/03/2025"_s,
        u"Baixar em        : 30/04/2025"_s,
        u"CEDENTE"_s,
        u" Nome / CNPJ     : Transportes Ação Ltda / 12.345.678/0001-90"_s,
        u" Endereço        :    -  - Itu -  - 123  -  "_s,
        u" Banco/Ag./Conta : 104-0 - Caixa Econ. Federal / 1234 / 98761-4"_s,
        u" Código cedente  : 123456-7"_s,
        u"SACADO"_s,
        u" Nome / Inscrição: José da Conceição / 12345678901"_s,
        u" Endereço        : Rua das Flores 100 Sala 2 - Centro Histórico - São Paulo - SP - 01310-100"_s,
        u" Banco/Ag./Conta : 341-7 - Banco Itaú S.A. / 0057 / 12345-6"_s,
        u"<INSTRUÇÕES>     :"_s,
        u"Não receber após 30 dias\nMulta de 2%"_s,
        QString(),
        QString(80, u'-'),
    };
    const QStringList r = relatorio(t, 1);
    ASSERT_EQ(r.size(), 9 + esperado.size());
    for (qsizetype i = 0; i < esperado.size(); ++i)
        EXPECT_EQ(r[9 + i], esperado[i]) << i;
}

TEST(Relatorio, DescontoEJurosSemDataEPadroesDaDireita)
{
    TBolTitulo t;
    t.ValorDesconto = reais(1);
    t.ValorMoraJuros = reais(123456);
    t.Sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    t.Sacado.NumeroCPFCGC = u"X123456789012345"_s;
    t.Cedente.NumeroCPFCGC = u"1234"_s;
    const QStringList r = relatorio(t);
    EXPECT_TRUE(r.contains(u"Valor desconto   : 0,01"_s));
    EXPECT_TRUE(r.contains(u"Valor mora/juros : 1.234,56"_s));
    EXPECT_TRUE(r.contains(u" Nome / CPF      :  /    .   . 12-34"_s));
    EXPECT_TRUE(r.contains(u" Nome / CNPJ     :  / X123.456.789/0123-45"_s)) << r.join(u'\n').toStdString();
}

} // namespace
