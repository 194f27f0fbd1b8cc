#include "BolCobranca.h"

#include "bol_registro_bancos.h"
#include "bol_rotinas.h"
#include "slip_error.h"

#include "platform/core/decimal.h"

#include <algorithm>

namespace slip {

namespace {

QString codigoTresDigitos(const QString& codigo)
{
    return PreencherCampo(codigo, 3, false, u'0');
}

// Slips of bank 229 are issued by bank 237, and the message names the issuer.
QString boletosIndisponiveis(const QString& codigo)
{
    return QStringLiteral("Os boletos para o banco %1 não estão disponíveis")
        .arg(codigo == u"229" ? QStringLiteral("237") : codigo);
}

template <typename Operacao>
const BankClass& classeComOperacao(const QString& codigo, Operacao BankClass::*operacao,
                                   const QString& semOperacao)
{
    const BankClass* classe = BankRegistry::findByCode(codigo);
    if (classe == nullptr)
        throw SlipError(boletosIndisponiveis(codigo));
    if (classe->*operacao == nullptr)
        throw SlipError(semOperacao.arg(codigo));
    return *classe;
}

QString formatarCentavos(qint64 centavos)
{
    return QStringLiteral("%1,%2").arg(centavos / 100).arg(centavos % 100, 2, 10, QChar(u'0'));
}

// An amount in ten-thousandths, with the places below the cent only as far as it has them.
QString formatarUnidades(qint64 unidades)
{
    const bool negativo = unidades < 0;
    const quint64 absoluto = negativo ? quint64(0) - quint64(unidades) : quint64(unidades);
    const quint64 inteiro = absoluto / 10000;
    const quint64 fracao = absoluto % 10000;
    QString texto = (negativo ? QStringLiteral("-") : QString()) + QString::number(inteiro) + u',' +
                    QString::number(fracao).rightJustified(4, u'0');
    while (texto.endsWith(u'0') && texto.size() - texto.indexOf(u',') > 3)
        texto.chop(1);
    return texto;
}

QString textoDia(const QDate& dia)
{
    return dia.toString(u"dd/MM/yyyy");
}

// The nosso número the bank knows the slip by: digits, and not all of them zeros.
void conferirNossoNumero(const QString& nossoNumero)
{
    const QString numero = Aparar(nossoNumero);
    const QString invalido =
        QStringLiteral("Nosso Número em branco ou Inválido (") + nossoNumero + QStringLiteral(")!");
    if (numero.isEmpty())
        throw SlipError(invalido);
    bool zero = true;
    for (const QChar c : numero) {
        if (c < u'0' || c > u'9')
            throw ConversionError(
                QStringLiteral("Nosso Número: '%1' não é um valor inteiro válido").arg(nossoNumero));
        zero = zero && c == u'0';
    }
    if (zero)
        throw SlipError(invalido);
}

// The due date as the bar code carries it: a day with a factor from 0001 to 9999. Factor 0000 marks a
// slip without due date, so the day that would give it is refused.
qint64 fatorConferido(const QDateTime& vencimento)
{
    if (vencimento.isNull())
        throw SlipError(QStringLiteral("Vencimento: data não informada"));
    if (!vencimento.date().isValid())
        throw SlipError(QStringLiteral("Vencimento: data inválida"));
    const qint64 fator = dueDateFactor(vencimento);
    const QString dia = textoDia(vencimento.date());
    if (fator < 0)
        throw SlipError(
            QStringLiteral("Vencimento: %1 é anterior a 07/10/1997, a data base do fator de vencimento")
                .arg(dia));
    if (fator == 0)
        throw SlipError(
            QStringLiteral("Vencimento: %1 daria o fator 0000, reservado aos boletos sem vencimento")
                .arg(dia));
    if (fator > 9999)
        throw SlipError(
            QStringLiteral("O vencimento %1 está além do último fator de vencimento do código de barras")
                .arg(dia));
    return fator;
}

// The amount in whole cents: from one cent to what ten digits hold. The sign is seen before rounding:
// -0,0049 must not pass for a slip of zero.
qint64 centavosConferidos(const Currency& valor)
{
    if (valor.units() < 0)
        throw SlipError(QStringLiteral("Valor do Documento: valor negativo (%1) não é aceito")
                            .arg(formatarUnidades(valor.units())));
    if (valor.units() < Currency::UnitsPerCent)
        throw SlipError(QStringLiteral("Valor do Documento: %1 é menor que um centavo")
                            .arg(formatarUnidades(valor.units())));
    const qint64 centavos = valor.roundedCents();
    if (centavos >= 10'000'000'000)
        throw SlipError(
            QStringLiteral("O valor %1 não cabe no código de barras").arg(formatarCentavos(centavos)));
    return centavos;
}

// A value of the HSBC sum: up to 18 digits with a decimal comma, read exactly.
platform::Decimal lerDecimal(const QString& texto)
{
    const QString t = Aparar(texto);
    const qsizetype digitos = std::count_if(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); });
    const std::optional<platform::Decimal> valor =
        digitos <= 18 ? platform::Decimal::parse(t, u',') : std::nullopt;
    if (!valor)
        throw ConversionError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(texto));
    return *valor;
}

} // namespace

void TBolEndereco::setCEP(const QString& valor)
{
    m_cep = valor;
    m_cep.removeIf([](QChar c) { return c == u'.' || c == u'-' || c == u' '; });
}

void TBolBanco::setCodigo(const QString& valor)
{
    const QString codigo = PreencherCampoNomeado(QStringLiteral("Banco"), valor, 3, false, u'0', false);
    m_codigo = codigo == u"000" ? QString() : codigo;
}

QString TBolBanco::Digito() const
{
    return m_codigo.isEmpty() ? QString() : Modulo11(m_codigo, 9, false);
}

QString TBolBanco::Nome() const
{
    const QString codigo = codigoTresDigitos(m_codigo);
    const BankClass* classe = BankRegistry::findByCode(codigo);
    if (classe == nullptr)
        throw SlipError(QStringLiteral("O banco %1 não está disponível").arg(codigo));
    if (classe->GetNomeBanco == nullptr)
        throw SlipError(QStringLiteral("O nome do banco %1 não está disponível").arg(codigo));
    return classe->GetNomeBanco();
}

void TBolContaBancaria::Assign(const TBolContaBancaria& origem)
{
    Banco.Assign(origem.Banco);
    CodigoAgencia = origem.CodigoAgencia;
    DigitoAgencia = origem.DigitoAgencia;
    PostoAgencia = origem.PostoAgencia;
    NumeroConta = origem.NumeroConta;
    DigitoConta = origem.DigitoConta;
    NomeCliente = origem.NomeCliente;
    TipoConta = origem.TipoConta;
    UsoBanco = origem.UsoBanco;
    TipoContrato = origem.TipoContrato;
    NumeroContrato = origem.NumeroContrato;
    DigitoContrato = origem.DigitoContrato;
}

void TBolPessoa::Assign(const TBolPessoa& origem)
{
    TipoInscricao = origem.TipoInscricao;
    NumeroCPFCGC = origem.NumeroCPFCGC;
    Nome = origem.Nome;
    RazaoSocial = origem.RazaoSocial;
    Endereco.Assign(origem.Endereco);
    ContaBancaria.Assign(origem.ContaBancaria);
    EnderecoCedente = origem.EnderecoCedente;
}

void TBolCedente::Assign(const TBolCedente& origem)
{
    TBolPessoa::Assign(origem);
    CodigoConvenio = origem.CodigoConvenio;
    CodigoCedente = origem.CodigoCedente;
    DigitoCodigoCedente = origem.DigitoCodigoCedente;
    LinhaDigitavelRecibPagador = origem.LinhaDigitavelRecibPagador;
    Cedente7posicoes = origem.Cedente7posicoes;
}

TBolTitulo::TBolTitulo(QObject* AOwner) : QObject(AOwner) {}

void TBolTitulo::Assign(const TBolTitulo& origem)
{
    if (&origem == this)
        return;
    OcorrenciaOriginal = origem.OcorrenciaOriginal;
    TipoOcorrencia = origem.TipoOcorrencia;
    MotivoRejeicaoComando = origem.MotivoRejeicaoComando;
    Cedente.Assign(origem.Cedente);
    Sacado.Assign(origem.Sacado);
    SacadoAvalista.Assign(origem.SacadoAvalista);
    LocalPagamento = origem.LocalPagamento;
    SeuNumero = origem.SeuNumero;
    NossoNumero = origem.NossoNumero;
    NumeroDocumento = origem.NumeroDocumento;
    Carteira = origem.Carteira;
    AceiteDocumento = origem.AceiteDocumento;
    ImprimeComprovanteEntrega = origem.ImprimeComprovanteEntrega;
    ImprimeFichaRegistro = origem.ImprimeFichaRegistro;
    EspecieDocumento = origem.EspecieDocumento;
    DataProcessamento = origem.DataProcessamento;
    DataDocumento = origem.DataDocumento;
    DataVencimento = origem.DataVencimento;
    DataOcorrencia = origem.DataOcorrencia;
    DataCredito = origem.DataCredito;
    DataAbatimento = origem.DataAbatimento;
    DataDesconto = origem.DataDesconto;
    DataMoraJuros = origem.DataMoraJuros;
    DataProtesto = origem.DataProtesto;
    DataBaixa = origem.DataBaixa;
    ValorDocumento = origem.ValorDocumento;
    DescontoAbatimento = origem.DescontoAbatimento;
    ValorCobrado = origem.ValorCobrado;
    ValorDespesaCobranca = origem.ValorDespesaCobranca;
    ValorIOF = origem.ValorIOF;
    ValorOutrasDespesas = origem.ValorOutrasDespesas;
    ValorAbatimento = origem.ValorAbatimento;
    ValorDesconto = origem.ValorDesconto;
    ValorMoraJuros = origem.ValorMoraJuros;
    ValorOutrosCreditos = origem.ValorOutrosCreditos;
    Instrucoes = origem.Instrucoes;
    EmissaoBoleto = origem.EmissaoBoleto;
    Parcela = origem.Parcela;
    TipoIdentificadorBoleto = origem.TipoIdentificadorBoleto;
    CobrancaRegistrada = origem.CobrancaRegistrada;
    GeraObsevacaoPadraoVariaveis = origem.GeraObsevacaoPadraoVariaveis;
}

QString TBolTitulo::CalcularDigitoNossoNumero() const
{
    const QString codigo = codigoTresDigitos(Cedente.ContaBancaria.Banco.Codigo());
    const BankClass& classe = classeComOperacao(
        codigo, &BankClass::CalcularDigitoNossoNumero,
        QStringLiteral("O cálculo do dígito do nosso número para o banco %1 não está disponível"));
    return classe.CalcularDigitoNossoNumero(*this);
}

QString TBolTitulo::chaveCampoLivre() const
{
    const TBolContaBancaria& c = Cedente.ContaBancaria;
    const auto data = [](const QDateTime& d) { return d.isNull() ? QString() : d.toString(Qt::ISODate); };
    return QStringList{c.Banco.Codigo(),
                       NossoNumero,
                       Carteira,
                       QString::number(int(EspecieDocumento)),
                       data(DataDocumento),
                       data(DataVencimento),
                       QString::number(CobrancaRegistrada),
                       QString::number(TipoIdentificadorBoleto),
                       Parcela,
                       DataJuliana,
                       Cedente.CodigoCedente,
                       Cedente.DigitoCodigoCedente,
                       Cedente.CodigoConvenio,
                       Cedente.CodigoEmpresaBanco,
                       Cedente.Cedente7posicoes ? QStringLiteral("1") : QStringLiteral("0"),
                       c.CodigoAgencia,
                       c.DigitoAgencia,
                       c.PostoAgencia,
                       c.NumeroConta,
                       c.DigitoConta,
                       c.BancoCorrespondente,
                       c.CodigoAgenciaCorrespondente,
                       c.TipoConta,
                       c.UsoBanco,
                       c.TipoContrato,
                       c.NumeroContrato,
                       c.DigitoContrato,
                       QString::number(c.ImprimirDigitoBoleto),
                       QString::number(c.NossoNumeroRegraPadrao)}
        .join(QChar(0x1f));
}

QString TBolTitulo::campoLivre(const QString& banco)
{
    // Rules that read the clock could answer twice differently for one slip; the first answer
    // holds as long as nothing the rules read has changed.
    const QString chave = chaveCampoLivre();
    if (!m_campoLivre.isEmpty() && chave == m_chaveCampoLivre)
        return m_campoLivre;

    const BankClass& classe = classeComOperacao(
        banco, &BankClass::GetCampoLivreCodigoBarra,
        QStringLiteral("A geração de código de barras para títulos do banco %1 não está disponível"));
    const QString campo = classe.GetCampoLivreCodigoBarra(*this);
    if (campo.size() != 25)
        throw SlipError(
            QStringLiteral("O campo livre do código de barras do banco %1 tem %2 caracteres em vez de 25")
                .arg(banco)
                .arg(campo.size()));
    for (const QChar c : campo) {
        if (c < u'0' || c > u'9')
            throw ConversionError(
                QStringLiteral("Campo livre do código de barras: '%1' não é um valor inteiro válido").arg(c));
    }
    // The texts the layouts print go through the same rules: a value they could not print whole is
    // refused here too, so that no slip gets a bar code and then no PDF.
    if (classe.FormatarBoleto != nullptr) {
        QString agenciaCodigoCedente, nossoNumero, carteira, especieDocumento, usoBanco;
        classe.FormatarBoleto(*this, agenciaCodigoCedente, nossoNumero, carteira, especieDocumento, usoBanco);
    }
    m_chaveCampoLivre = chave;
    m_campoLivre = campo;
    return campo;
}

QString TBolTitulo::validarBoleto()
{
    conferirNossoNumero(NossoNumero);
    const QString banco = codigoTresDigitos(Cedente.ContaBancaria.Banco.Codigo());
    fatorConferido(DataVencimento);
    centavosConferidos(ValorDocumento);
    return campoLivre(banco);
}

TBolCobCodBar TBolTitulo::CodigoBarra()
{
    const QString banco = codigoTresDigitos(Cedente.ContaBancaria.Banco.Codigo());
    const QString livre = validarBoleto();
    const qint64 fator = dueDateFactor(DataVencimento);
    const qint64 centavos = ValorDocumento.roundedCents();

    const QString semDigito = banco + u'9' + QString::number(fator).rightJustified(4, u'0') +
                              QString::number(centavos).rightJustified(10, u'0') + livre;
    QString digito = Modulo11(semDigito, 9, false);
    if (digito == u"0")
        digito = QStringLiteral("1");
    const QString codigo = semDigito.left(4) + digito + semDigito.mid(4);
    if (codigo.size() != 44)
        throw SlipError(QStringLiteral("O código de barras do banco %1 tem %2 dígitos em vez de 44")
                            .arg(banco)
                            .arg(codigo.size()));

    ChaveASBACE = banco == u"021" ? livre : QString();
    return TBolCobCodBar(codigo);
}

QString TBolTitulo::ModuloHsbc(const QString& Valor1, const QString& Valor2, const QString& Valor3)
{
    return (lerDecimal(Valor1) + lerDecimal(Valor2) + lerDecimal(Valor3)).toText(u',');
}

} // namespace slip
