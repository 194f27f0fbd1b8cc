#include "cnab400.h"

#include "BolRemessaRetorno.h"
#include "cnab_campos.h"
#include "slip_error.h"

namespace slip::cnab {

namespace {

// One record number per slip in a six-digit field, after the header.
constexpr int maximoTitulos400 = 999998;

} // namespace

void inicioDetalhe400(Registro& r, const TBolTitulo& t)
{
    const TBolCedente& ced = t.Cedente;
    r.em(1, u"1").em(2, codigoInscricao400(ced.TipoInscricao)).em(4, Z(ced.NumeroCPFCGC, 14));
    r.em(18, Z(ced.ContaBancaria.CodigoAgencia, 4));
}

void enderecoDetalhe400(Registro& r, const TBolTitulo& t)
{
    const TBolEndereco& e = t.Sacado.Endereco;
    r.em(275, L(enderecoSacado(t), 40)).em(315, L(e.Bairro, 12)).em(327, L0(e.CEP(), 8));
    r.em(335, L(e.Cidade, 15)).em(350, B(e.Estado(), 2));
}

void lerComumDetalhe400(const QString& linha, TBolTitulo& t)
{
    t.Cedente.TipoInscricao = inscricaoDoCodigo(campo(linha, 2, 3));
    t.Cedente.NumeroCPFCGC = campo(linha, 4, 17).toString();
    t.Cedente.ContaBancaria.CodigoAgencia = campo(linha, 18, 21).toString();
    t.ValorDocumento = valorCentavos(campo(linha, 153, 165));
    t.ValorDespesaCobranca = valorCentavos(campo(linha, 176, 188));
    t.ValorIOF = valorCentavos(campo(linha, 215, 227));
    t.ValorAbatimento = valorCentavos(campo(linha, 228, 240));
    t.ValorDesconto = valorCentavos(campo(linha, 241, 253));
    t.ValorMoraJuros = valorCentavos(campo(linha, 267, 279));
    t.ValorOutrosCreditos = valorCentavos(campo(linha, 280, 292).trimmed());
    t.Sacado.Nome = campo(linha, 325, 354).toString();
}

void gerarRemessa400(const TBolCobranca& cobranca, QStringList& remessa, Cabecalho400Fn cabecalho,
                     Detalhe400Fn detalhe, const QString& codigo, const QString& nome)
{
    remessa.clear();
    const TBolTituloList& titulos = cobranca.Titulos();
    if (titulos.isEmpty())
        throw semTitulos();
    conferirQuantidade(titulos.Count(), maximoTitulos400);

    remessa.reserve(titulos.Count() + 2);
    remessa.append(cabecalho(cobranca, titulos.Items(0)));
    for (int i = 0; i < titulos.Count(); ++i) {
        const TBolTitulo& t = titulos.Items(i);
        if (codigoBanco(t) != codigo)
            throw SlipError(QStringLiteral("Titulo não pertence ao banco %1 - %2").arg(codigo, nome));
        remessa.append(detalhe(t, i));
    }
    remessa.append(trailer400(titulos.Count()));
}

void lerRetorno400(TBolCobranca& cobranca, const QStringList& retorno, const Retorno400& banco,
                   LerDetalhe400Fn lerDetalhe)
{
    cobranca.Titulos().Clear();
    if (retorno.isEmpty())
        throw retornoVazio();
    const QString& cabecalho = retorno.first();
    if (campo(cabecalho, 1, 19) != u"02RETORNO01COBRANCA")
        throw SlipError(cobranca.NomeArquivo + banco.naoERetorno);
    if (campo(cabecalho, 77, 79) != banco.codigo)
        throw SlipError(QStringLiteral("Este não é um retorno de cobrança do banco %1 - %2")
                            .arg(banco.codigo, banco.nome));

    TBolTitulo titulo;
    titulo.Cedente.Nome = campo(cabecalho, 47, 76).trimmed().toString();
    titulo.Cedente.ContaBancaria.Banco.setCodigo(campo(cabecalho, 77, 79).toString());
    cobranca.DataArquivo =
        data(campo(cabecalho, 95, 96), campo(cabecalho, 97, 98), campo(cabecalho, 99, 100));
    cobranca.NumeroArquivo =
        inteiro(campo(cabecalho, banco.numeroArquivoDe, banco.numeroArquivoAte).trimmed());

    for (qsizetype i = 1; i + 1 < retorno.size(); ++i) {
        const QString& linha = retorno[i];
        if (caractere(linha, 1) != u'1')
            continue;
        lerDetalhe(linha, titulo);
        cobranca.Titulos().Add(titulo);
    }
}

} // namespace slip::cnab
