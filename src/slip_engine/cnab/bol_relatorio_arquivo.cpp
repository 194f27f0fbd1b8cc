// The plain-text report of a remittance or return file and its slips.

#include "BolRemessaRetorno.h"
#include "bol_rotinas.h"
#include "cnab_campos.h"

namespace slip {

using namespace Qt::Literals::StringLiterals;

namespace {

QString data(const QDateTime& d)
{
    return diaDe(d).toString(u"dd/MM/yyyy");
}

// Short date and long time; the time is left out at exactly midnight.
QString dataHora(const QDateTime& d)
{
    const QTime hora = d.isNull() ? QTime(0, 0) : d.time();
    return hora == QTime(0, 0) ? data(d) : data(d) + u' ' + hora.toString(u"HH:mm:ss");
}

QString valor(const Currency& v)
{
    return cnab::valorBrasileiro(v);
}

bool preenchido(const QString& texto)
{
    return !Aparar(texto).isEmpty();
}

bool positivo(const Currency& v)
{
    return v > Currency();
}

// The value's characters take the pattern's digit places from the last one backwards; places left
// over show as blanks, characters beyond the places stay in front.
QString padraoDaDireita(QStringView padrao, QStringView valor)
{
    QString resultado;
    qsizetype proximo = valor.size();
    for (qsizetype i = padrao.size() - 1; i >= 0; --i) {
        if (padrao[i] != u'9')
            resultado.prepend(padrao[i]);
        else
            resultado.prepend(proximo > 0 ? valor[--proximo] : QChar(u' '));
    }
    return valor.first(proximo).toString() + resultado;
}

// 99999-99 filled from the left: an eight-digit CEP prints whole.
QString cep(QStringView valor)
{
    const QString mascarado = AplicarMascara(u"99999-99", valor.first(qMin<qsizetype>(valor.size(), 7)));
    return valor.size() > 7 ? mascarado + valor.sliced(7).toString() : mascarado;
}

const char16_t* ocorrencia(TTipoOcorrencia tipo)
{
    using enum TTipoOcorrencia;
    switch (tipo) {
    case toRemessaRegistrar:
        return u"Registrar o título no banco";
    case toRemessaBaixar:
        return u"Baixar o título no banco";
    case toRemessaDebitarEmConta:
        return u"Debitar em conta";
    case toRemessaConcederAbatimento:
        return u"Conceder abatimento";
    case toRemessaCancelarAbatimento:
        return u"Cancelar abatimento";
    case toRemessaConcederDesconto:
        return u"Conceder desconto";
    case toRemessaCancelarDesconto:
        return u"Cancelar desconto";
    case toRemessaAlterarVencimento:
        return u"Alterar vencimento";
    case toRemessaProtestar:
        return u"Protestar o título";
    case toRemessaCancelarInstrucaoProtesto:
        return u"Cancelar instrução de protesto";
    case toRemessaDispensarJuros:
        return u"Dispensar juros";
    case toRemessaAlterarNomeEnderecoSacado:
        return u"Alterar nome e endereço do sacado";
    case toRemessaOutrasOcorrencias:
        return u"Outras ocorrências de remessa";
    case toRetornoRegistroConfirmado:
        return u"Registro do título foi confirmado";
    case toRetornoRegistroRecusado:
        return u"Registro do título foi recusado";
    case toRetornoComandoRecusado:
        return u"Comando recusado";
    case toRetornoLiquidado:
        return u"O título foi liquidado";
    case toRetornoBaixado:
        return u"O título foi baixado";
    case toRetornoRecebimentoInstrucaoBaixar:
        return u"Recebimento de instrução para baixar título";
    case toRetornoBaixaOuLiquidacaoEstornada:
        return u"Baixa / liquidação estornada";
    case toRetornoTituloEmSer:
        return u"Título em ser";
    case toRetornoRecebimentoInstrucaoConcederAbatimento:
        return u"Recebimento de instrução para conceder abatimento";
    case toRetornoAbatimentoConcedido:
        return u"Abatimento concedido";
    case toRetornoRecebimentoInstrucaoCancelarAbatimento:
        return u"Recebimento de instrução para cancelar abatimento";
    case toRetornoAbatimentoCancelado:
        return u"Abatimento cancelado";
    case toRetornoRecebimentoInstrucaoConcederDesconto:
        return u"Recebimento de instrução para conceder desconto";
    case toRetornoDescontoConcedido:
        return u"Desconto concedido";
    case toRetornoRecebimentoInstrucaoCancelarDesconto:
        return u"Recebimento de instrução para cancelar desconto";
    case toRetornoDescontoCancelado:
        return u"Desconto cancelado";
    case toRetornoRecebimentoInstrucaoAlterarDados:
        return u"Recebimento de instrução para alterar dados";
    case toRetornoDadosAlterados:
        return u"Dados alterados";
    case toRetornoRecebimentoInstrucaoAlterarVencimento:
        return u"Recebimento de instrução para alterar vencimento";
    case toRetornoVencimentoAlterado:
        return u"Vencimento alterado";
    case toRetornoRecebimentoInstrucaoProtestar:
        return u"Recebimento de instrução para protestar título";
    case toRetornoProtestado:
        return u"Título protestado";
    case toRetornoRecebimentoInstrucaoSustarProtesto:
        return u"Recebimento de instrução para sustar protesto";
    case toRetornoProtestoSustado:
        return u"Protesto sustado";
    case toRetornoDebitoEmConta:
        return u"Debitado em conta";
    case toRetornoRecebimentoInstrucaoAlterarNomeSacado:
        return u"Recebimento de instrução para alterar nome do sacado";
    case toRetornoNomeSacadoAlterado:
        return u"Nome do sacado alterado";
    case toRetornoRecebimentoInstrucaoAlterarEnderecoSacado:
        return u"Recebimento instrução para alterar endereço do sacado";
    case toRetornoEnderecoSacadoAlterado:
        return u"Endereço do sacado alterado";
    case toRetornoEncaminhadoACartorio:
        return u"Título encaminhado para cartório";
    case toRetornoRetiradoDeCartorio:
        return u"Título retirado do cartório";
    case toRetornoRecebimentoInstrucaoDispensarJuros:
        return u"Recebimento de instrucão para dispensar juros";
    case toRetornoJurosDispensados:
        return u"Juros dispensados";
    case toRetornoManutencaoTituloVencido:
        return u"Manutenção de título vencido";
    case toRetornoRecebimentoInstrucaoAlterarTipoCobranca:
        return u"Recebimento de instrução para alterar tipo de cobrança";
    case toRetornoTipoCobrancaAlterado:
        return u"Tipo de cobrança alterado";
    case toRetornoDespesasProtesto:
        return u"Despesas com protesto";
    case toRetornoDespesasSustacaoProtesto:
        return u"Despesas com sustação de protesto";
    case toRetornoProtestoOuSustacaoEstornado:
        return u"Protesto ou sustação estornado";
    case toRetornoDebitoTarifas:
        return u"Débito de tarifas";
    case toRetornoOutrasOcorrencias:
        return u"Outra ocorrência de retorno";
    default:
        return u"Outra ocorrência não identificada";
    }
}

void linhasDaPessoa(QStringList& r, const TBolPessoa& p)
{
    switch (p.TipoInscricao) {
    case TTipoInscricao::tiPessoaFisica:
        r << u" Nome / CPF      : "_s + p.Nome + u" / "_s +
                 padraoDaDireita(u"999.999.999-99", p.NumeroCPFCGC);
        break;
    case TTipoInscricao::tiPessoaJuridica:
        r << u" Nome / CNPJ     : "_s + p.Nome + u" / "_s +
                 padraoDaDireita(u"99.999.999/9999-99", p.NumeroCPFCGC);
        break;
    default:
        r << u" Nome / Inscrição: "_s + p.Nome + u" / "_s + p.NumeroCPFCGC;
        break;
    }

    const TBolEndereco& e = p.Endereco;
    if (preenchido(e.Rua + e.Numero + e.Complemento + e.Bairro + e.Cidade + e.Estado() + e.CEP()))
        r << u" Endereço        : "_s + e.Rua + u' ' + e.Numero + u' ' + e.Complemento + u" - "_s + e.Bairro +
                 u" - "_s + e.Cidade + u" - "_s + e.Estado() + u" - "_s + cep(e.CEP());

    const TBolContaBancaria& c = p.ContaBancaria;
    if (preenchido(c.Banco.Codigo()))
        r << u" Banco/Ag./Conta : "_s + c.Banco.Codigo() + u'-' + c.Banco.Digito() + u" - "_s +
                 c.Banco.Nome() + u" / "_s + Aparar(c.CodigoAgencia) + u" / "_s + Aparar(c.NumeroConta) +
                 u'-' + Aparar(c.DigitoConta);
}

// "Texto: valor" lines, each written only when its condition holds.
void linhaSe(QStringList& r, bool condicao, const char16_t* rotulo, const QString& texto)
{
    if (condicao)
        r << QString::fromUtf16(rotulo) + texto;
}

void linhasDoTitulo(QStringList& r, const TBolTitulo& t)
{
    r << QString();
    r << u"Tipo ocorrência  : "_s + QString::fromUtf16(ocorrencia(t.TipoOcorrencia));
    linhaSe(r, preenchido(t.MotivoRejeicaoComando), u"Motivo rejeição  : ", t.MotivoRejeicaoComando);
    linhaSe(r, preenchido(t.SeuNumero), u"Seu número       : ", t.SeuNumero);
    if (preenchido(t.NossoNumero)) {
        QString nosso = u"Nosso número     : "_s + t.NossoNumero;
        if (t.Cedente.ContaBancaria.ImprimirDigitoBoleto == 1)
            nosso += u'-' + t.CalcularDigitoNossoNumero();
        r << nosso;
    }
    linhaSe(r, preenchido(t.Carteira), u"Carteira         : ", t.Carteira);
    linhaSe(r, preenchido(t.NumeroDocumento), u"Número documento : ", t.NumeroDocumento);
    linhaSe(r, !t.DataDocumento.isNull(), u"Data documento   : ", data(t.DataDocumento));
    linhaSe(r, !t.DataVencimento.isNull(), u"Data vencimento  : ", data(t.DataVencimento));
    linhaSe(r, !t.DataOcorrencia.isNull(), u"Data ocorrência  : ", data(t.DataOcorrencia));
    linhaSe(r, !t.DataCredito.isNull(), u"Data crédito     : ", data(t.DataCredito));
    r << u"Valor documento  : "_s + valor(t.ValorDocumento);
    linhaSe(r, positivo(t.ValorDespesaCobranca), u"Despesa cobrança : ", valor(t.ValorDespesaCobranca));
    linhaSe(r, !t.DataAbatimento.isNull(), u"Abatimento até   : ", data(t.DataAbatimento));
    linhaSe(r, positivo(t.ValorAbatimento), u"Valor abatimento : ", valor(t.ValorAbatimento));
    if (positivo(t.ValorDesconto)) {
        if (!t.DataDesconto.isNull()) {
            r << u"Desconto até     : "_s + data(t.DataDesconto);
            r << u"Vr. desconto/dia : "_s + valor(t.ValorDesconto);
        } else {
            r << u"Valor desconto   : "_s + valor(t.ValorDesconto);
        }
    }
    if (positivo(t.ValorMoraJuros)) {
        if (!t.DataMoraJuros.isNull()) {
            r << u"Juros a partir de: "_s + data(t.DataMoraJuros);
            r << u"Valor juros/dia  : "_s + valor(t.ValorMoraJuros);
        } else {
            r << u"Valor mora/juros : "_s + valor(t.ValorMoraJuros);
        }
    }
    linhaSe(r, positivo(t.ValorOutrosCreditos), u"Outros acréscimos: ", valor(t.ValorOutrosCreditos));
    linhaSe(r, positivo(t.ValorIOF), u"Valor IOF        : ", valor(t.ValorIOF));
    if (!t.DataCredito.isNull()) {
        const qint64 credito = t.ValorDocumento.units() - t.ValorDespesaCobranca.units() -
                               t.ValorAbatimento.units() - t.ValorDesconto.units() +
                               t.ValorMoraJuros.units() + t.ValorOutrosCreditos.units() -
                               t.ValorOutrasDespesas.units();
        r << u"Valor do crédito : "_s + valor(Currency::fromUnits(credito));
    }
    linhaSe(r, !t.DataProtesto.isNull(), u"Protestar em     : ", data(t.DataProtesto));
    linhaSe(r, !t.DataBaixa.isNull(), u"Baixar em        : ", data(t.DataBaixa));

    r << QStringLiteral("CEDENTE");
    linhasDaPessoa(r, t.Cedente);
    linhaSe(r, preenchido(t.Cedente.CodigoCedente + t.Cedente.DigitoCodigoCedente), u" Código cedente  : ",
            Aparar(t.Cedente.CodigoCedente) + u'-' + Aparar(t.Cedente.DigitoCodigoCedente));
    r << QStringLiteral("SACADO");
    linhasDaPessoa(r, t.Sacado);

    const QString instrucoes = t.Instrucoes.join(u'\n');
    if (preenchido(instrucoes)) {
        r << QStringLiteral("<INSTRUÇÕES>     :");
        r << instrucoes;
    }
    r << QString();
    r << QString(80, u'-');
}

} // namespace

QStringList TBolCobranca::GerarRelatorio() const
{
    QStringList r;
    r << QString(80, u'=') << QString();
    r << u"Nome do arquivo  : "_s + NomeArquivo;
    r << u"Número do arquivo: "_s + QString::number(NumeroArquivo);
    r << u"Data do arquivo  : "_s + dataHora(DataArquivo);
    switch (LayoutArquivo) {
    case TLayoutArquivo::laCNAB240:
        r << QStringLiteral("Layout do arquivo: CNAB240");
        break;
    case TLayoutArquivo::laCNAB400:
        r << QStringLiteral("Layout do arquivo: CNAB400");
        break;
    default:
        r << QStringLiteral("Layout do arquivo: Outro");
        break;
    }
    switch (TipoMovimento) {
    case TTipoMovimento::tmRemessa:
        r << QStringLiteral("Tipo de movimento: Remessa");
        break;
    case TTipoMovimento::tmRetorno:
        r << QStringLiteral("Tipo de movimento: Retorno");
        break;
    case TTipoMovimento::tmRemessaTeste:
        r << QStringLiteral("Tipo de movimento: Remessa - Teste");
        break;
    case TTipoMovimento::tmRetornoTeste:
        r << QStringLiteral("Tipo de movimento: Retorno - Teste");
        break;
    default:
        r << QStringLiteral("Tipo de movimento: Outro");
        break;
    }
    r << QString() << QString(80, u'=');
    for (int i = 0; i < m_titulos.Count(); ++i)
        linhasDoTitulo(r, m_titulos.Items(i));
    return r;
}

} // namespace slip
